#ifndef PEMBLOR_MODEL_DETAIL_DATETIME_H_
#define PEMBLOR_MODEL_DETAIL_DATETIME_H_

// Date-time text without the JSON library's formatter, which costs several
// hundred nanoseconds a call. Internal: not installed.

#include <cpprest/asyncrt_utils.h>

#include <string>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

// The ISO 8601 text of `value`, the same as value.to_string(utility::datetime::ISO_8601):
// "2024-03-01T08:14:00Z", with the fraction of a second in up to seven digits and
// no trailing zeros when there is one ("2024-03-01T08:14:00.25Z"). Instants that
// the library does not write as their own date of the years 1601 to 9999 are
// handed to it, so its text or its exception stays.
std::string isoDateTime(const utility::datetime& value);

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
