#include "detail_fields.h"

#include <typeinfo>

#include "HttpContent.h"
#include "detail_text_part.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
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
// inside of values and objects, so that it stores parsed members as they
// come. This instance stores the members an ObjectWriter collected in the
// same way, and lets the readers find members and elements without a call
// into the library for each step.
template <>
class JSON_Parser<io::swagger::client::model::detail::JsonAccessTag> {
 public:
  static io::swagger::client::model::detail::Members& members(object& o) { return o.m_elements; }
  static _Value* target(const value& v) { return v.m_value.get(); }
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

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

namespace {
using Access = web::json::details::JSON_Parser<JsonAccessTag>;
}  // namespace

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
  const web::json::details::_Value* target = Access::target(v);
  if (target->type() == web::json::value::String) {
    out = target->as_string();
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
// One cache line towards the core. The compiler sees no effect in its own
// prefetch builtin and may drop a loop that does nothing else, so on x86-64
// the instruction is written out.
inline void prefetchLine(const char* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*p));
#else
  __builtin_prefetch(p);
#endif
}

inline void prefetchRange(const void* start, const void* next) {
  const char* from = static_cast<const char*>(start);
  const char* to = static_cast<const char*>(next);
  // A gap that is negative or larger than any element of a model's list
  // means another layout, which this does not guess at.
  constexpr ptrdiff_t kLargest = 16384;
  if (to <= from || to - from > kLargest) return;
  constexpr ptrdiff_t kLine = 64;
  for (const char* p = from; p < to; p += kLine) prefetchLine(p);
}
}  // namespace

void prefetchBetween(const void* start, const void* next) { prefetchRange(start, next); }

void prefetchElement(const web::json::array& items, size_t i) {
  if (i + 1 >= items.size()) return;
  prefetchRange(Access::target(*(items.begin() + i)), Access::target(*(items.begin() + i + 1)));
}

web::json::value ObjectWriter::take() {
  // The generated toJson adds the members in ascending key order, each key once.
  assert(std::adjacent_find(members_.begin(), members_.end(), [](const auto& a, const auto& b) {
           return !(a.first < b.first);
         }) == members_.end());
  web::json::value object = web::json::value::object(false);
  Access::members(object.as_object()) = std::move(members_);
  return object;
}

namespace {
uint64_t load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
uint32_t load4(const char* p) {
  uint32_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// Whether the member name `name` is `key`. Sizes are compared first, which
// leaves the text of most names, on the heap when long, untouched; names of
// up to 16 characters, most of them, are compared in two loads each.
bool sameKey(const std::string& name, std::string_view key) {
  const size_t n = key.size();
  if (name.size() != n) return false;
  const char* a = name.data();
  const char* b = key.data();
  if (n >= 8) {
    if (load8(a) != load8(b) || load8(a + n - 8) != load8(b + n - 8)) return false;
    return n <= 16 || std::memcmp(a + 8, b + 8, n - 16) == 0;
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
}  // namespace

web::json::value* findMember(web::json::value& obj, std::string_view key) {
  Members* members = Access::membersOf(obj);
  if (!members) return nullptr;
  // The first member of that name: the one the library's binary search finds
  // in an object kept sorted (equal keys stand together, in member order) and
  // its linear search in an object kept in insertion order. On the small
  // objects of models this is faster than a binary search.
  for (auto& member : *members) {
    if (sameKey(member.first, key)) return &member.second;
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

std::string childPrefix(const char* key) { return std::string(key) + "."; }

namespace {
// An empty body pointer takes no parts and holds none, like an empty body.
void add(const Body& body, std::shared_ptr<HttpContent> part) {
  if (body) body->add(std::move(part));
}

// Part names are built in a buffer that the calling thread reuses: a name is
// valid until the thread's next one, so it is used before anything else can
// name a part.
std::string& nameBuffer() {
  thread_local std::string name;
  return name;
}

const std::string& partName(const std::string& n, const char* key) {
  return nameBuffer().assign(n).append(key);
}

const std::string& noContentType() {
  static const std::string none;
  return none;
}

// Finds the part as hasContent and then getContent would. A body of our own
// type answers both from one search; a derived body is asked both, as always.
bool findPart(const Body& body, const std::string& name, std::shared_ptr<HttpContent>& part) {
  if (!body) return false;
  const MultipartFormData& asked = *body;
  if (typeid(asked) == typeid(MultipartFormData)) {
    part = body->getContent(name);  // never holds an empty pointer
    return static_cast<bool>(part);
  }
  // Its overrides might name parts themselves.
  const std::string own(name);
  if (!body->hasContent(own)) return false;
  part = body->getContent(own);
  return true;
}
}  // namespace

bool hasPartsUnder(const Body& body, const char* key) {
  return body && body->hasContentWithPrefix(nameBuffer().assign(key).append("."));
}

void addJsonPart(const Body& body, const std::string& n, const char* key,
                 const web::json::value& v) {
  static const std::string json("application/json");
  add(body, ModelBase::toHttpContent(partName(n, key), v, json));
}

bool readJsonPart(const Body& body, const std::string& n, const char* key, web::json::value& out) {
  std::shared_ptr<HttpContent> part;
  if (!findPart(body, partName(n, key), part)) return false;
  out = ModelBase::valueFromHttpContent(std::move(part));
  return true;
}

namespace {
// A JSON string as the JSON library serializes it. Text that needs an escape
// is left to the library itself.
void appendJsonString(std::string& out, const std::string& v) {
  if (needsJsonEscape(v)) {
    out += ModelBase::toJson(v).serialize();
    return;
  }
  out += '"';
  out += v;
  out += '"';
}

void appendJsonArray(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, list[i]);
  }
  out += ']';
}

// A string list as a map value: null when empty.
void appendJsonValue(std::string& out, const std::vector<std::string>& v) {
  if (v.empty()) {
    out += "null";
  } else {
    appendJsonArray(out, v);
  }
}
void appendJsonValue(std::string& out, const std::string& v) { appendJsonString(out, v); }

// As toEntryArray, serialized: the object's members come in key order, "key"
// before "value".
template <class V>
std::string entryArrayText(const StringMap<V>& map) {
  std::string text = "[";
  bool first = true;
  for (const auto& entry : map) {
    text += first ? "{\"key\":" : ",{\"key\":";
    first = false;
    appendJsonString(text, entry.first);
    text += ",\"value\":";
    appendJsonValue(text, entry.second);
    text += '}';
  }
  text += ']';
  return text;
}

void addJsonText(const Body& body, const std::string& n, const char* key, std::string text) {
  static const std::string json("application/json");
  add(body, std::make_shared<TextPart>(partName(n, key), std::move(text), json));
}
}  // namespace

void addPart(const Body& body, const std::string& n, const char* key,
             const std::vector<std::string>& v) {
  std::string text;
  appendJsonArray(text, v);
  addJsonText(body, n, key, std::move(text));
}
void addPart(const Body& body, const std::string& n, const char* key,
             const StringMap<std::string>& v) {
  addJsonText(body, n, key, entryArrayText(v));
}
void addPart(const Body& body, const std::string& n, const char* key,
             const StringMap<std::vector<std::string>>& v) {
  addJsonText(body, n, key, entryArrayText(v));
}

void addPart(const Body& body, const std::string& n, const char* key, const std::string& v) {
  add(body, ModelBase::toHttpContent(partName(n, key), v, noContentType()));
}
void addPart(const Body& body, const std::string& n, const char* key, int32_t v) {
  add(body, ModelBase::toHttpContent(partName(n, key), v, noContentType()));
}
void addPart(const Body& body, const std::string& n, const char* key, int64_t v) {
  add(body, ModelBase::toHttpContent(partName(n, key), v, noContentType()));
}
void addPart(const Body& body, const std::string& n, const char* key, bool v) {
  // Booleans travel as "1" or "0".
  add(body,
      ModelBase::toHttpContent(partName(n, key), static_cast<int32_t>(v ? 1 : 0), noContentType()));
}
void addPart(const Body& body, const std::string& n, const char* key, const utility::datetime& v) {
  add(body, ModelBase::toHttpContent(partName(n, key), v, noContentType()));
}

namespace {
template <class V, class Reader>
bool readScalarPart(const Body& body, const std::string& name, V& out, Reader reader) {
  std::shared_ptr<HttpContent> part;
  if (!findPart(body, name, part)) return false;
  out = reader(std::move(part));
  return true;
}
}  // namespace

bool readPart(const Body& body, const std::string& n, const char* key, std::string& out) {
  return readScalarPart(body, partName(n, key), out, &ModelBase::stringFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, int32_t& out) {
  return readScalarPart(body, partName(n, key), out, &ModelBase::int32_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, int64_t& out) {
  return readScalarPart(body, partName(n, key), out, &ModelBase::int64_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, bool& out) {
  return readScalarPart(body, partName(n, key), out, &ModelBase::boolFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, utility::datetime& out) {
  return readScalarPart(body, partName(n, key), out, &ModelBase::dateFromHttpContent);
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
