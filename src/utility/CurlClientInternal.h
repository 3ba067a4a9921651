#ifndef PEMBLOR_CURLCLIENTINTERNAL_H_
#define PEMBLOR_CURLCLIENTINTERNAL_H_

// Internal helpers shared by the CurlClient_*.cpp files. Not installed.

#include <cpprest/json.h>

#include <cstddef>
#include <memory>
#include <string>

#include "CurlClient.h"
#include "PemblorException.h"

// Log from inside a CurlClient member; the call site's file and line go with
// the message. The message is built only when its level is written, and
// nothing thrown while building or writing it reaches the operation.
#define PEMBLOR_LOG_AT(client, level, level_word, message)                  \
  do {                                                                      \
    if ((client).log_enabled(level)) {                                      \
      try {                                                                 \
        (client).Log((level), (level_word), __FILE__, __LINE__, (message)); \
      } catch (...) {                                                       \
      }                                                                     \
    }                                                                       \
  } while (false)
#define PEMBLOR_LOG_INFO(message) PEMBLOR_LOG_AT(*this, 2, "INFO", message)
#define PEMBLOR_LOG_ERROR(message) PEMBLOR_LOG_AT(*this, 4, "ERROR", message)

namespace pemblor {
namespace detail {

// The states that end a wait.
constexpr const char* kStateComplete = "COMPLETE";
constexpr const char* kStateError = "ERROR";

// Parses a reply text; every error of the JSON reader passes through as
// web::json::json_exception.
web::json::value parse_reply(const std::string& text);

// A JSON value written back as text (members in ascending key order).
std::string json_text(const web::json::value& value);

// Creates a `Response` and loads `value` into it. Loading may add the
// required members that `value` lacks (as null).
template <class Response>
std::shared_ptr<Response> load_response(web::json::value& value) {
  auto response = std::make_shared<Response>();
  response->fromJson(value);
  return response;
}

// The "status"."state" of an intent response; "" when there is no status or
// no state (which ends no wait).
template <class Response>
std::string state_of(const std::shared_ptr<Response>& response) {
  if (!response || !response->statusIsSet()) return "";
  auto status = response->getStatus();
  if (!status || !status->stateIsSet()) return "";
  return status->getState();
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

[[noreturn]] inline void raise(PemblorError code, const std::string& message) {
  throw PemblorException(message, code);
}

}  // namespace detail
}  // namespace pemblor

#endif  // PEMBLOR_CURLCLIENTINTERNAL_H_
