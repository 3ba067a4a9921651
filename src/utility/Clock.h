#ifndef PEMBLOR_CLOCK_H_
#define PEMBLOR_CLOCK_H_

// Internal: the one source of "now" and of pauses for the client (retry
// back-off, waits). Tests install a virtual clock so that long pauses run in
// no time and can be counted exactly. Not part of the installed interface.

#include <chrono>

namespace pemblor {
namespace detail {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual time_point now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The clock in use; the real one unless a test installed another.
Clock& current_clock();

// Installs `clock` (nullptr restores the real one) and returns the clock that
// was installed before. The caller keeps ownership and must restore the
// previous clock before destroying its own.
Clock* install_clock(Clock* clock);

}  // namespace detail
}  // namespace pemblor

#endif  // PEMBLOR_CLOCK_H_
