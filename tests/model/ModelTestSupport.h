// Helpers shared by the model tests (tests/model, tests/modelgen):
//
// - `parse(text)`: the JSON value of a text (throws on text that does not parse).
// - `readNew<T>(text)`: a new T read from the JSON text, as the client reads
//   a reply.
// - `dataOf(part)`: the bytes a part's data writes.
// - `partNames(body)`: names of a form-data body's parts in the order it
//   writes them, read back from its written form (so a part added twice under
//   one name shows twice).
// - `partText(body, name)`: the data of the part the body holds under `name`,
//   or "<missing>" when it holds none.
//
// The body helpers take the body itself or the shared pointer the models'
// toMultipart fills.
#pragma once

#include <cpprest/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/HttpContent.h"
#include "model/ModelBase.h"
#include "model/MultipartFormData.h"

namespace pemblor::test {

inline web::json::value parse(const std::string& text) { return web::json::value::parse(text); }

template <class T>
std::shared_ptr<T> readNew(const std::string& text) {
  auto model = std::make_shared<T>();
  web::json::value v = web::json::value::parse(text);
  std::static_pointer_cast<io::swagger::client::model::ModelBase>(model)->fromJson(v);
  return model;
}

inline std::string dataOf(const std::shared_ptr<io::swagger::client::model::HttpContent>& part) {
  std::ostringstream out;
  part->writeTo(out);
  return out.str();
}

inline std::vector<std::string> partNames(io::swagger::client::model::MultipartFormData& body) {
  std::ostringstream out;
  body.writeTo(out);
  std::vector<std::string> names;
  const std::string s = out.str();
  // "; filename=" does not contain this marker, so file names are not taken for part names.
  const std::string marker = "; name=\"";
  for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + 1)) {
    size_t start = at + marker.size();
    names.push_back(s.substr(start, s.find('"', start) - start));
  }
  return names;
}

inline std::vector<std::string> partNames(
    const std::shared_ptr<io::swagger::client::model::MultipartFormData>& body) {
  return partNames(*body);
}

inline std::string partText(const io::swagger::client::model::MultipartFormData& body,
                            const std::string& name) {
  auto part = body.getContent(name);
  return part ? dataOf(part) : "<missing>";
}

inline std::string partText(
    const std::shared_ptr<io::swagger::client::model::MultipartFormData>& body,
    const std::string& name) {
  return partText(*body, name);
}

}  // namespace pemblor::test
