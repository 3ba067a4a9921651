#include "detail_json_access.h"

#include <cpprest/version.h>

#include "detail_bytes.h"
#include "detail_fields.h"

// The build defines PEMBLOR_JSON_CHECKED_VERSION (as CPPREST_VERSION numbers
// it) when the JSON library it found is one of the versions this unit was
// checked on, and PEMBLOR_JSON_PUBLIC_ONLY is off. The inside is reached only
// when the headers compiled here are that very version; otherwise, and
// without the definition, the public interface alone is used.
#if defined(PEMBLOR_JSON_CHECKED_VERSION) && PEMBLOR_JSON_CHECKED_VERSION == CPPREST_VERSION
#define PEMBLOR_JSON_INSIDE 1
#else
#define PEMBLOR_JSON_INSIDE 0
#endif

#if PEMBLOR_JSON_INSIDE

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {
struct JsonAccessTag;
}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

namespace web {
namespace json {
namespace details {
// The JSON library lets its parser, every instance of JSON_Parser, reach the
// inside of values and objects, so that it stores parsed members as they
// come. This instance stores the members an ObjectWriter collected in the
// same way, and lets the readers find members, strings and elements without a
// call into the library for each step.
template <>
class JSON_Parser<io::swagger::client::model::detail::JsonAccessTag> {
 public:
  static io::swagger::client::model::detail::Members& members(object& o) { return o.m_elements; }
  static const _Value* target(const value& v) { return v.m_value.get(); }
  // The members of `v`, or nullptr when it is not an object.
  static io::swagger::client::model::detail::Members* membersOf(const value& v) {
    _Value* target = v.m_value.get();
    if (target->type() != value::Object) return nullptr;
    return &static_cast<_Object*>(target)->m_object.m_elements;
  }
};
}  // namespace details
}  // namespace json
}  // namespace web

#endif

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {
namespace json_access {

#if PEMBLOR_JSON_INSIDE

namespace {
using Access = web::json::details::JSON_Parser<JsonAccessTag>;
}  // namespace

bool reachesInside() { return true; }

web::json::value sortedObject(Members&& members) {
  web::json::value object = web::json::value::object(false);
  Access::members(object.as_object()) = std::move(members);
  return object;
}

web::json::value* findMember(web::json::value& obj, std::string_view key) {
  Members* members = Access::membersOf(obj);
  if (!members) return nullptr;
  // The first member of that name in the object's order. An object kept
  // sorted holds the members of one name side by side (in whatever order the
  // library's sort left them), and its binary search finds the first of them;
  // in an object kept in insertion order its linear search finds the first
  // one. On the small objects of models this is faster than a binary search.
  for (auto& member : *members) {
    if (sameKey(member.first, key)) return &member.second;
  }
  return nullptr;
}

const std::string* stringOf(const web::json::value& v) {
  const web::json::details::_Value* target = Access::target(v);
  return target->type() == web::json::value::String ? &target->as_string() : nullptr;
}

void prefetchElement(const web::json::array& items, size_t i) {
  if (i + 1 >= items.size()) return;
  prefetchBetween(Access::target(*(items.begin() + i)), Access::target(*(items.begin() + i + 1)));
}

#else

bool reachesInside() { return false; }

web::json::value sortedObject(Members&& members) {
  return web::json::value::object(std::move(members), false);
}

web::json::value* findMember(web::json::value& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  web::json::object& members = obj.as_object();
  const web::json::object& asked = members;
  const auto found = asked.find(std::string(key));
  if (found == asked.end()) return nullptr;
  return &(members.begin() + (found - asked.begin()))->second;
}

const std::string* stringOf(const web::json::value& v) {
  return v.is_string() ? &v.as_string() : nullptr;
}

void prefetchElement(const web::json::array&, size_t) {}

#endif

}  // namespace json_access
}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
