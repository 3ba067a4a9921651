#include "Clock.h"

#include <atomic>
#include <thread>

namespace pemblor {
namespace detail {
namespace {

// Monotonic, so that a change of the wall clock neither ends a retry early
// nor stretches it.
class RealClock final : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

RealClock real_clock;
std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& current_clock() {
  Clock* clock = installed.load();
  return clock ? *clock : real_clock;
}

Clock* install_clock(Clock* clock) { return installed.exchange(clock); }

}  // namespace detail
}  // namespace pemblor
