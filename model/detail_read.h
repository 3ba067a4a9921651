#ifndef PEMBLOR_MODEL_DETAIL_READ_H_
#define PEMBLOR_MODEL_DETAIL_READ_H_

// What every reader of outside text shares: the one JSON parse of the library
// and the range of date-times that can be written again. Internal: not
// installed.

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

// Parses JSON text. Every error of the JSON reader reaches the caller as
// web::json::json_exception with the reader's own text, also the
// std::range_error it raises for a high surrogate escape that is not followed
// by a low one.
web::json::value parseJson(const utility::string_t& text);

// The last instant that the JSON library writes as ISO 8601:
// 9999-12-31T23:59:59.999Z in 100 ns ticks since 1601-01-01. It refuses every
// later one (std::out_of_range), which a text with a negative offset, a leap
// second or a fraction finer than a millisecond at the end of year 9999
// reaches.
constexpr utility::datetime::interval_type kLastWritableTicks = 2650467743999990000ULL;

// A date-time read from text, or the default date-time when it could not be
// written again: what reads can always be written.
inline utility::datetime writableOrDefault(const utility::datetime& value) {
  return value.to_interval() > kLastWritableTicks ? utility::datetime() : value;
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
