#include "detail_fields.h"

#include <typeinfo>

#include "HttpContent.h"
#include "detail_bytes.h"
#include "detail_json_access.h"
#include "detail_text_part.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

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
  if (const std::string* text = json_access::stringOf(v)) {
    out = *text;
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

web::json::value ObjectWriter::take() {
  // The generated toJson adds the members in ascending key order, each key once.
  assert(std::adjacent_find(members_.begin(), members_.end(), [](const auto& a, const auto& b) {
           return !(a.first < b.first);
         }) == members_.end());
  return json_access::sortedObject(std::move(members_));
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

// Part names are built in a buffer that the calling thread reuses, which saves
// a string for every part. A name there is valid until the thread's next one,
// so it goes only to code of this library that is done with it before anything
// else can name a part: the makers of parts, which copy it, and the lookups of
// a body of exactly this library's type. A derived body's overrides may do
// anything, convert models too, so its lookups get names of their own.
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

// Whether the body is of exactly this library's type, whose lookups run no
// code but its own.
bool isOwnBody(const MultipartFormData& body) { return typeid(body) == typeid(MultipartFormData); }

// Finds the part named n + key as hasContent and then getContent would. A
// body of our own type answers both from one search; a derived body is asked
// both, as always.
bool findPart(const Body& body, const std::string& n, const char* key,
              std::shared_ptr<HttpContent>& part) {
  if (!body) return false;
  if (isOwnBody(*body)) {
    part = body->MultipartFormData::getContent(partName(n, key));  // never an empty pointer
    return static_cast<bool>(part);
  }
  const std::string name = n + key;
  if (!body->hasContent(name)) return false;
  part = body->getContent(name);
  return true;
}
}  // namespace

bool hasPartsUnder(const Body& body, const char* key) {
  // Not virtual: no code of a derived body runs inside it.
  return body && body->hasContentWithPrefix(nameBuffer().assign(key).append("."));
}

void addJsonPart(const Body& body, const std::string& n, const char* key,
                 const web::json::value& v) {
  static const std::string json("application/json");
  add(body, ModelBase::toHttpContent(partName(n, key), v, json));
}

bool readJsonPart(const Body& body, const std::string& n, const char* key, web::json::value& out) {
  std::shared_ptr<HttpContent> part;
  if (!findPart(body, n, key, part)) return false;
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
bool readScalarPart(const Body& body, const std::string& n, const char* key, V& out,
                    Reader reader) {
  std::shared_ptr<HttpContent> part;
  if (!findPart(body, n, key, part)) return false;
  out = reader(std::move(part));
  return true;
}
}  // namespace

bool readPart(const Body& body, const std::string& n, const char* key, std::string& out) {
  return readScalarPart(body, n, key, out, &ModelBase::stringFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, int32_t& out) {
  return readScalarPart(body, n, key, out, &ModelBase::int32_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, int64_t& out) {
  return readScalarPart(body, n, key, out, &ModelBase::int64_tFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, bool& out) {
  return readScalarPart(body, n, key, out, &ModelBase::boolFromHttpContent);
}
bool readPart(const Body& body, const std::string& n, const char* key, utility::datetime& out) {
  return readScalarPart(body, n, key, out, &ModelBase::dateFromHttpContent);
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
