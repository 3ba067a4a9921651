#include "detail_fields.h"

#include "HttpContent.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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
// members of an object, so that it stores parsed members as they come. This
// instance stores the members an ObjectWriter collected in the same way.
template <>
class JSON_Parser<io::swagger::client::model::detail::JsonAccessTag> {
 public:
  static io::swagger::client::model::detail::Members& members(object& o) { return o.m_elements; }
};
}  // namespace details
}  // namespace json
}  // namespace web

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

web::json::value toValue(const std::string& v) { return ModelBase::toJson(v); }
web::json::value toValue(int32_t v) { return ModelBase::toJson(v); }
web::json::value toValue(int64_t v) { return ModelBase::toJson(v); }
web::json::value toValue(bool v) { return ModelBase::toJson(v); }
web::json::value toValue(const utility::datetime& v) { return ModelBase::toJson(v); }
web::json::value toValue(const std::vector<std::string>& v) {
  return ModelBase::toJson<std::string>(v);
}

void fromValue(web::json::value& v, std::string& out) {
  // As ModelBase::stringFromJson: the text of a string, "" for any other kind.
  if (v.is_string()) {
    out = v.as_string();
  } else {
    out.clear();
  }
}
void fromValue(web::json::value& v, int32_t& out) { out = ModelBase::int32_tFromJson(v); }
void fromValue(web::json::value& v, int64_t& out) { out = ModelBase::int64_tFromJson(v); }
void fromValue(web::json::value& v, bool& out) { out = ModelBase::boolFromJson(v); }
void fromValue(web::json::value& v, utility::datetime& out) { out = ModelBase::dateFromJson(v); }
void fromValue(web::json::value& v, std::vector<std::string>& out) {
  out.clear();
  if (!v.is_null()) fromArray(v, out);
}

web::json::value toArray(const std::vector<std::string>& list) {
  std::vector<web::json::value> items;
  items.reserve(list.size());
  for (const auto& e : list) items.push_back(ModelBase::toJson(e));
  return web::json::value::array(std::move(items));
}

namespace {
using Access = web::json::details::JSON_Parser<JsonAccessTag>;
}  // namespace

web::json::value ObjectWriter::take() {
  // The generated toJson adds the members in ascending key order, each key once.
  assert(std::adjacent_find(members_.begin(), members_.end(), [](const auto& a, const auto& b) {
           return !(a.first < b.first);
         }) == members_.end());
  web::json::value object = web::json::value::object(false);
  Access::members(object.as_object()) = std::move(members_);
  return object;
}

web::json::value* findMember(web::json::value& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  // The first member of that name: the one the library's binary search finds
  // in an object kept sorted (equal keys stand together, in member order) and
  // its linear search in an object kept in insertion order. Comparing sizes
  // first leaves the text of most keys, on the heap when long, untouched,
  // which makes this faster than a binary search on the objects of models.
  for (auto& member : obj.as_object()) {
    if (member.first.size() == key.size() &&
        std::memcmp(member.first.data(), key.data(), key.size()) == 0) {
      return &member.second;
    }
  }
  return nullptr;
}

web::json::value& requiredMember(web::json::value& obj, std::string_view key) {
  if (web::json::value* member = findMember(obj, key)) return *member;
  return obj[std::string(key)];
}

std::string partPrefix(const std::string& prefix) {
  if (prefix.empty() || prefix.back() == '.') return prefix;
  return prefix + ".";
}

namespace {
// An empty body pointer takes no parts and holds none, like an empty body.
void add(const Body& body, std::shared_ptr<HttpContent> part) {
  if (body) body->add(std::move(part));
}

bool has(const Body& body, const std::string& name) { return body && body->hasContent(name); }
}  // namespace

bool hasPartsUnder(const Body& body, const std::string& prefix) {
  return body && body->hasContentWithPrefix(prefix);
}

void addJsonPart(const Body& body, const std::string& name, const web::json::value& v) {
  add(body, ModelBase::toHttpContent(name, v, std::string("application/json")));
}

bool readJsonPart(const Body& body, const std::string& name, web::json::value& out) {
  if (!has(body, name)) return false;
  out = ModelBase::valueFromHttpContent(body->getContent(name));
  return true;
}

void addPart(const Body& body, const std::string& n, const std::string& key, const std::string& v) {
  add(body, ModelBase::toHttpContent(n + key, v, std::string()));
}
void addPart(const Body& body, const std::string& n, const std::string& key, int32_t v) {
  add(body, ModelBase::toHttpContent(n + key, v, std::string()));
}
void addPart(const Body& body, const std::string& n, const std::string& key, int64_t v) {
  add(body, ModelBase::toHttpContent(n + key, v, std::string()));
}
void addPart(const Body& body, const std::string& n, const std::string& key, bool v) {
  // Booleans travel as "1" or "0".
  add(body, ModelBase::toHttpContent(n + key, static_cast<int32_t>(v ? 1 : 0), std::string()));
}
void addPart(const Body& body, const std::string& n, const std::string& key,
             const utility::datetime& v) {
  add(body, ModelBase::toHttpContent(n + key, v, std::string()));
}

namespace {
template <class V, class Reader>
bool readScalarPart(const Body& body, const std::string& name, V& out, Reader reader) {
  if (!has(body, name)) return false;
  out = reader(body->getContent(name));
  return true;
}
}  // namespace

bool readPart(const Body& body, const std::string& n, const std::string& key, std::string& out) {
  return readScalarPart(body, n + key, out, &ModelBase::stringFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const std::string& key, int32_t& out) {
  return readScalarPart(body, n + key, out, &ModelBase::int32_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const std::string& key, int64_t& out) {
  return readScalarPart(body, n + key, out, &ModelBase::int64_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const std::string& key, bool& out) {
  return readScalarPart(body, n + key, out, &ModelBase::boolFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const std::string& key,
              utility::datetime& out) {
  return readScalarPart(body, n + key, out, &ModelBase::dateFromHttpContent);
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
