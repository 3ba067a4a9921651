/*
 * Fills the caller's buffer with the current local time as text, or an empty string on failure.
 */
#include "LogTime.h"

#include <ctime>

namespace zeq_log {

void get_current_time(char* buffer) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(buffer, kTimeBufferSize, "%Y-%m-%d_%H-%M-%S", &local) == 0) {
    buffer[0] = '\0';
  }
}

}  // namespace zeq_log
