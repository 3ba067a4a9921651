#ifndef PEMBLOR_LOGTIME_H_
#define PEMBLOR_LOGTIME_H_

// The time stamp of the client's log file name and log lines.

#include "model/pemblor_export.h"

namespace zeq_log {

// Size of the buffer that get_current_time writes into.
constexpr int kTimeBufferSize = 80;

// Writes the current local time as "%Y-%m-%d_%H-%M-%S" (19 characters and a
// terminating zero) into `buffer`, which holds kTimeBufferSize bytes.
PEMBLOR_API void get_current_time(char* buffer);

}  // namespace zeq_log

#endif  // PEMBLOR_LOGTIME_H_
