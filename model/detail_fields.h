#ifndef PEMBLOR_MODEL_DETAIL_FIELDS_H_
#define PEMBLOR_MODEL_DETAIL_FIELDS_H_

// How one field of a generated model travels to and from JSON and form data.
// Every generated conversion is one call per field into these helpers, so the
// rules for a field kind live here once. Internal: not installed.
//
// Overloads are chosen by the member's C++ type:
//   std::string, int32_t, int64_t, bool, utility::datetime      scalars
//   std::shared_ptr<T>                                          nested model
//   std::vector<std::string>, std::vector<std::shared_ptr<T>>   lists
//   std::map<std::string, V> with V string, string list, model  maps

#include "ModelBase.h"
#include "MultipartFormData.h"
#include "detail_json_access.h"

#include <cpprest/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

using Body = std::shared_ptr<MultipartFormData>;
template <class T>
using StringMap = std::map<std::string, T>;

// ---- single values and list elements --------------------------------------

web::json::value toValue(const std::string& v);
web::json::value toValue(int32_t v);
web::json::value toValue(int64_t v);
web::json::value toValue(bool v);
web::json::value toValue(const utility::datetime& v);
// A string list as a map value: null when empty.
web::json::value toValue(const std::vector<std::string>& v);
// A nested model: its own object, or null for an empty pointer.
template <class T>
web::json::value toValue(const std::shared_ptr<T>& v) {
  if (!v) return web::json::value::null();
  return v->toJson();
}

void fromValue(web::json::value& v, std::string& out);
void fromValue(web::json::value& v, int32_t& out);
void fromValue(web::json::value& v, int64_t& out);
void fromValue(web::json::value& v, bool& out);
void fromValue(web::json::value& v, utility::datetime& out);
// A string list as a map value: null reads as an empty list.
void fromValue(web::json::value& v, std::vector<std::string>& out);
// A nested model is always read into a new instance; null gives an empty pointer.
template <class T>
void fromValue(web::json::value& v, std::shared_ptr<T>& out) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  auto child = std::make_shared<T>();
  child->fromJson(v);
  out = std::move(child);
}

template <class E>
struct IsModel : std::false_type {};
template <class T>
struct IsModel<std::shared_ptr<T>> : std::true_type {};

// Asks the memory for the bytes from `start` up to `next`, when they are a
// few kilobytes at most. The elements of a list, parsed values and models
// alike, are mostly made one after another, so the bytes from one element's
// start to the next's hold all of it; reading or writing it field by field
// would otherwise wait for each of its scattered pieces in turn, which costs
// a large list more than the fields themselves.
void prefetchBetween(const void* start, const void* next);

template <class E>
web::json::value toArray(const std::vector<E>& list) {
  std::vector<web::json::value> items;
  items.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if constexpr (IsModel<E>::value) {
      if (i + 2 < list.size()) prefetchBetween(list[i + 1].get(), list[i + 2].get());
    }
    items.push_back(toValue(list[i]));
  }
  return web::json::value::array(std::move(items));
}
// A list field, unlike a string list inside a map, is always an array.
web::json::value toArray(const std::vector<std::string>& list);

// A map's entries come in ascending key order, the object's own, so it is
// made once from all of them.
template <class V>
web::json::value toObject(const StringMap<V>& map) {
  Members members;
  members.reserve(map.size());
  for (const auto& entry : map) members.emplace_back(entry.first, toValue(entry.second));
  return web::json::value::object(std::move(members), false);
}

// A list of models asks the memory for the parsed value of the element two
// ahead before it reads one: the JSON parser allocates an element's values one
// after another, and the element two ahead arrives in time.
template <class E>
void fromArray(web::json::value& v, std::vector<E>& out) {
  auto& items = v.as_array();
  out.reserve(out.size() + items.size());
  size_t next = 2;
  for (auto& item : items) {
    if constexpr (IsModel<E>::value) json_access::prefetchElement(items, next++);
    // An element that fails to read is not added.
    E element{};
    fromValue(item, element);
    out.push_back(std::move(element));
  }
}

template <class V>
void fromObject(web::json::value& v, StringMap<V>& out) {
  for (auto& member : v.as_object()) {
    V value{};
    fromValue(member.second, value);
    // Of two equal keys the first in the object's order stays (after the JSON
    // library's sort of a parsed object that need not be the first in the
    // text); members mostly come sorted, so the end is where the next one goes.
    out.emplace_hint(out.end(), member.first, std::move(value));
  }
}

// ---- JSON: writing ----------------------------------------------------------

// A model's JSON object, made once from all its members. The generated toJson
// adds them in ascending key order, the order in which the object keeps them,
// so they are handed over as they are, without a sort (json_access).
class ObjectWriter {
 public:
  explicit ObjectWriter(size_t fields) { members_.reserve(fields); }
  void add(std::string_view key, web::json::value v) {
    members_.emplace_back(std::string(key), std::move(v));
  }
  web::json::value take();

 private:
  Members members_;
};

// A derived class adds its members to the object its base wrote.
inline void put(web::json::value& obj, std::string_view key, web::json::value v) {
  obj[std::string(key)] = std::move(v);
}
inline void put(ObjectWriter& obj, std::string_view key, web::json::value v) {
  obj.add(key, std::move(v));
}

template <class Obj, class V>
void write(Obj& obj, std::string_view key, const V& v) {
  put(obj, key, toValue(v));
}
template <class Obj, class E>
void write(Obj& obj, std::string_view key, const std::vector<E>& v) {
  put(obj, key, toArray(v));
}
template <class Obj, class V>
void write(Obj& obj, std::string_view key, const StringMap<V>& v) {
  put(obj, key, toObject(v));
}

// Optional scalars and models are written when their flag is set; optional
// lists and maps when they hold something, whatever their flag.
template <class Obj, class V>
void writeOptional(Obj& obj, std::string_view key, const V& v, bool isSet) {
  if (isSet) write(obj, key, v);
}
template <class Obj, class E>
void writeOptional(Obj& obj, std::string_view key, const std::vector<E>& v, bool) {
  if (!v.empty()) write(obj, key, v);
}
template <class Obj, class V>
void writeOptional(Obj& obj, std::string_view key, const StringMap<V>& v, bool) {
  if (!v.empty()) write(obj, key, v);
}

// ---- JSON: reading ----------------------------------------------------------

// The member named `key` that the JSON library's own lookup finds, or nullptr
// when `obj` is not an object or has none of that name.
using json_access::findMember;
// Required fields use the non-const member lookup when the member is missing,
// which adds it to the caller's value as null (and raises for a value that is
// not an object).
web::json::value& requiredMember(web::json::value& obj, std::string_view key);

template <class V>
void read(web::json::value& obj, std::string_view key, V& out) {
  fromValue(requiredMember(obj, key), out);
}
template <class T>
void read(web::json::value& obj, std::string_view key, std::shared_ptr<T>& out) {
  auto child = std::make_shared<T>();
  child->fromJson(requiredMember(obj, key));
  out = std::move(child);
}
template <class E>
void read(web::json::value& obj, std::string_view key, std::vector<E>& out) {
  out.clear();
  fromArray(requiredMember(obj, key), out);
}
template <class V>
void read(web::json::value& obj, std::string_view key, StringMap<V>& out) {
  out.clear();
  fromObject(requiredMember(obj, key), out);
}

template <class V>
void readOptional(web::json::value& obj, std::string_view key, V& out, bool& isSet) {
  web::json::value* member = findMember(obj, key);
  if (!member) return;
  fromValue(*member, out);
  isSet = true;
}
// A null member, like an absent one, leaves an optional model as it was.
template <class T>
void readOptional(web::json::value& obj, std::string_view key, std::shared_ptr<T>& out,
                  bool& isSet) {
  web::json::value* member = findMember(obj, key);
  if (!member || member->is_null()) return;
  auto child = std::make_shared<T>();
  child->fromJson(*member);
  out = std::move(child);
  isSet = true;
}
template <class E>
void readOptional(web::json::value& obj, std::string_view key, std::vector<E>& out, bool&) {
  out.clear();
  if (web::json::value* member = findMember(obj, key)) fromArray(*member, out);
}
template <class V>
void readOptional(web::json::value& obj, std::string_view key, StringMap<V>& out, bool&) {
  out.clear();
  if (web::json::value* member = findMember(obj, key)) fromObject(*member, out);
}

// ---- form data --------------------------------------------------------------

// The prefix of a model's own part names: "" stays "", "a." stays, "a" gives "a.".
std::string partPrefix(const std::string& prefix);
// The prefix of a nested model's parts: its key and ".".
std::string childPrefix(const char* key);

// A map part holds an array of {"key", "value"} objects; the reader also
// accepts a plain JSON object of the entries.
template <class V>
web::json::value toEntryArray(const StringMap<V>& map) {
  std::vector<web::json::value> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) {
    web::json::value e = web::json::value::object(false);
    e["key"] = ModelBase::toJson(entry.first);
    e["value"] = toValue(entry.second);
    entries.push_back(std::move(e));
  }
  return web::json::value::array(std::move(entries));
}
// Part names are the prefix `n` followed by the field's key.
void addJsonPart(const Body& body, const std::string& n, const char* key,
                 const web::json::value& v);
// Whether the body holds a part whose name starts with the key and ".".
bool hasPartsUnder(const Body& body, const char* key);
// The parsed text of the part, when the body has it.
bool readJsonPart(const Body& body, const std::string& n, const char* key, web::json::value& out);

template <class V>
void fromEntries(web::json::value& v, StringMap<V>& out) {
  if (!v.is_array()) {
    fromObject(v, out);
    return;
  }
  for (auto& item : v.as_array()) {
    if (!item.is_object() || !item.has_field("key"))
      throw web::json::json_exception("map entry is not an object with \"key\"");
    V parsed{};
    if (item.has_field("value")) fromValue(item.at("value"), parsed);
    out.emplace(ModelBase::stringFromJson(item.at("key")), std::move(parsed));
  }
}

void addPart(const Body& body, const std::string& n, const char* key, const std::string& v);
void addPart(const Body& body, const std::string& n, const char* key, int32_t v);
void addPart(const Body& body, const std::string& n, const char* key, int64_t v);
void addPart(const Body& body, const std::string& n, const char* key, bool v);
void addPart(const Body& body, const std::string& n, const char* key, const utility::datetime& v);
// A nested model writes its own parts under its key and ".", whatever the
// parent's prefix; an empty pointer writes nothing.
template <class T>
void addPart(const Body& body, const std::string&, const char* key, const std::shared_ptr<T>& v) {
  if (v) v->toMultipart(body, childPrefix(key));
}
template <class E>
void addPart(const Body& body, const std::string& n, const char* key, const std::vector<E>& v) {
  addJsonPart(body, n, key, toArray(v));
}
template <class V>
void addPart(const Body& body, const std::string& n, const char* key, const StringMap<V>& v) {
  addJsonPart(body, n, key, toEntryArray(v));
}
// Lists and maps of strings: their JSON text is written directly, the same
// text that serializing the array gives, without building it first.
void addPart(const Body& body, const std::string& n, const char* key,
             const std::vector<std::string>& v);
void addPart(const Body& body, const std::string& n, const char* key,
             const StringMap<std::string>& v);
void addPart(const Body& body, const std::string& n, const char* key,
             const StringMap<std::vector<std::string>>& v);

template <class V>
void addPartOptional(const Body& body, const std::string& n, const char* key, const V& v,
                     bool isSet) {
  if (isSet) addPart(body, n, key, v);
}
template <class E>
void addPartOptional(const Body& body, const std::string& n, const char* key,
                     const std::vector<E>& v, bool) {
  if (!v.empty()) addPart(body, n, key, v);
}
template <class V>
void addPartOptional(const Body& body, const std::string& n, const char* key, const StringMap<V>& v,
                     bool) {
  if (!v.empty()) addPart(body, n, key, v);
}

// Scalars: an absent part leaves the field unchanged; the bool result tells
// whether the part was there.
bool readPart(const Body& body, const std::string& n, const char* key, std::string& out);
bool readPart(const Body& body, const std::string& n, const char* key, int32_t& out);
bool readPart(const Body& body, const std::string& n, const char* key, int64_t& out);
bool readPart(const Body& body, const std::string& n, const char* key, bool& out);
bool readPart(const Body& body, const std::string& n, const char* key, utility::datetime& out);
// A required nested model is always read into a new instance.
template <class T>
bool readPart(const Body& body, const std::string&, const char* key, std::shared_ptr<T>& out) {
  auto child = std::make_shared<T>();
  child->fromMultiPart(body, childPrefix(key));
  out = std::move(child);
  return true;
}
template <class E>
bool readPart(const Body& body, const std::string& n, const char* key, std::vector<E>& out) {
  out.clear();
  web::json::value v;
  if (!readJsonPart(body, n, key, v)) return false;
  fromArray(v, out);
  return true;
}
template <class V>
bool readPart(const Body& body, const std::string& n, const char* key, StringMap<V>& out) {
  out.clear();
  web::json::value v;
  if (!readJsonPart(body, n, key, v)) return false;
  fromEntries(v, out);
  return true;
}

template <class V>
void readPartOptional(const Body& body, const std::string& n, const char* key, V& out,
                      bool& isSet) {
  if (readPart(body, n, key, out)) isSet = true;
}
// An optional nested model counts as present when any part carries its prefix.
template <class T>
void readPartOptional(const Body& body, const std::string& n, const char* key,
                      std::shared_ptr<T>& out, bool& isSet) {
  if (!hasPartsUnder(body, key)) return;
  readPart(body, n, key, out);
  isSet = true;
}
template <class E>
void readPartOptional(const Body& body, const std::string& n, const char* key, std::vector<E>& out,
                      bool&) {
  readPart(body, n, key, out);
}
template <class V>
void readPartOptional(const Body& body, const std::string& n, const char* key, StringMap<V>& out,
                      bool&) {
  readPart(body, n, key, out);
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
