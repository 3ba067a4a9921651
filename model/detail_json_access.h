#ifndef PEMBLOR_MODEL_DETAIL_JSON_ACCESS_H_
#define PEMBLOR_MODEL_DETAIL_JSON_ACCESS_H_

// The few operations on JSON values for which the model conversions would
// rather not go through the JSON library's public interface one call at a
// time. On the library versions this code was checked on they reach inside
// the library's values; on any other version, or when the build asks for it
// (PEMBLOR_JSON_PUBLIC_ONLY), they use the public interface alone, with the
// same results. This unit is the only place that knows the library's inside.
// Internal: not installed.

#include <cpprest/json.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

using Members = std::vector<std::pair<std::string, web::json::value>>;

namespace json_access {

// Whether this build reaches inside the library's values (false: the public
// interface only).
bool reachesInside();

// The object of `members`, which come in ascending key order, each key once:
// equal to what web::json::value::object(members, false) makes, without its
// sort.
web::json::value sortedObject(Members&& members);

// The member named `key` that the library's own lookup (as_object().find)
// finds, the very same one, or nullptr when `obj` is not an object or has no
// member of that name.
web::json::value* findMember(web::json::value& obj, std::string_view key);

// The text of a string value, or nullptr for any other kind.
const std::string* stringOf(const web::json::value& v);

// Asks the memory for the parsed value of element i of a list before it is
// read; nothing when there is no element i + 1, or no way to know where the
// values lie.
void prefetchElement(const web::json::array& items, size_t i);

}  // namespace json_access
}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
