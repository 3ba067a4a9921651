#include "detail_read.h"

#include <stdexcept>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

web::json::value parseJson(const utility::string_t& text) {
  try {
    return web::json::value::parse(text);
  } catch (const std::range_error& failure) {
    throw web::json::json_exception(failure.what());
  }
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
