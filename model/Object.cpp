/*
 * Carries a JSON object unchanged between JSON values and a single form-data part. Reading
 * replaces the held value as a whole and never merges members. Writer and reader build the part
 * name the same way, so both must be given an equivalent prefix.
 */
#include "Object.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

namespace {

// Ends a non-empty prefix with exactly one added dot if it lacks one: "a" and "a." both lead to
// "a.object", an empty prefix to plain "object".
std::string partNamePrefix(const std::string& prefix) {
  if (prefix.empty() || prefix.back() == '.') {
    return prefix;
  }
  return prefix + ".";
}

}  // namespace

// Starts as an empty object, not the null of a default JSON value; false means members are kept
// sorted by key, not in insertion order.
Object::Object() : m_object(web::json::value::object(false)) {}

Object::~Object() = default;

void Object::validate() {}

web::json::value Object::toJson() const { return m_object; }

void Object::fromJson(web::json::value& json) {
  if (json.is_object()) {
    m_object = json;
  }
}

void Object::toMultipart(std::shared_ptr<MultipartFormData> multipart,
                         const std::string& namePrefix) const {
  if (!multipart) {
    return;
  }
  multipart->add(ModelBase::toHttpContent(partNamePrefix(namePrefix) + "object", m_object,
                                          "application/json"));
}

void Object::fromMultiPart(std::shared_ptr<MultipartFormData> multipart,
                           const std::string& namePrefix) {
  if (!multipart) {
    return;
  }
  const std::string name = partNamePrefix(namePrefix) + "object";
  // Without this check a missing part would be read as empty text instead of leaving the held
  // value as it is.
  if (multipart->hasContent(name)) {
    // Parsed first, so text that is not JSON leaves the held value alone.
    web::json::value parsed = ModelBase::valueFromHttpContent(multipart->getContent(name));
    m_object = std::move(parsed);
  }
}

// An absent key raises web::json::json_exception; nothing is inserted.
web::json::value Object::getValue(const std::string& key) const { return m_object.at(key); }

// Adds the member, or overwrites the one already under that key.
void Object::setValue(const std::string& key, const web::json::value& value) {
  m_object[key] = value;
}

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
