/*
 * Supplies what the model fuzz targets share: choosing a model class, building form-data input,
 * comparing JSON by value and reporting a failure. A selector byte leads through model_for to an
 * entry of models(), whose function makes a fresh instance. same_json parses both texts and
 * compares their canonical forms, in which member order no longer counts. fail prints the texts
 * concerned and ends the process.
 */
#include "FuzzModels.h"

#include <cpprest/json.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

// Every model header and PEMBLOR_FUZZ_MODELS(X), made at configure time.
#include "fuzz_models.inc"

namespace pemblor::fuzz {

namespace {

// One instance per model class gives functions of a single type, which the table can hold as plain
// pointers.
template <class T>
std::shared_ptr<io::swagger::client::model::ModelBase> make() {
  return std::make_shared<T>();
}

std::string canonical(const web::json::value& value) {
  switch (value.type()) {
    case web::json::value::Object: {
      std::vector<std::pair<std::string, std::string>> members;
      for (const auto& member : value.as_object()) {
        // The name is serialized as a JSON string, so quotes or colons inside it cannot be
        // mistaken for structure.
        members.emplace_back(web::json::value::string(member.first).serialize(),
                             canonical(member.second));
      }
      // Makes {"b":1,"a":2} and {"a":2,"b":1} the same text. Arrays are not sorted, as their order
      // has meaning.
      std::sort(members.begin(), members.end());
      std::string text = "{";
      for (const auto& member : members) {
        if (text.size() > 1) text += ',';
        text += member.first + ':' + member.second;
      }
      return text + '}';
    }
    case web::json::value::Array: {
      std::string text = "[";
      for (const auto& element : value.as_array()) {
        if (text.size() > 1) text += ',';
        text += canonical(element);
      }
      return text + ']';
    }
    case web::json::value::Number:
      // The library reads "-0", as any number without fraction or exponent,
      // as an integer, here 0: "-0" and "0" meet. A number read as a double
      // is marked, so that "1.0" is not taken for "1".
      return value.is_integer() ? value.serialize() : '~' + value.serialize();
    default:
      return value.serialize();
  }
}

}  // namespace

bool same_json(const std::string& a, const std::string& b) {
  // Also lets two identical texts that are not JSON count as the same.
  if (a == b) return true;
  try {
    return canonical(web::json::value::parse(a)) == canonical(web::json::value::parse(b));
  } catch (const std::exception&) {
    // Not JSON (json_exception), or a high surrogate escape without a low one
    // (range_error): nothing to compare by value.
    return false;
  }
}

namespace {
std::vector<std::string> split(const std::string& text, char separator, std::size_t at_most) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Stops one field early so that the last takes the rest, separators included: "n\tt\ta\tb" with
  // at most 3 gives "n", "t" and "a\tb".
  while (fields.size() + 1 < at_most) {
    std::size_t at = text.find(separator, from);
    if (at == std::string::npos) break;
    fields.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  fields.push_back(text.substr(from));
  return fields;
}
}  // namespace

void add_listed_parts(io::swagger::client::model::MultipartFormData& body,
                      const std::string& listing) {
  for (const std::string& record : split(listing, '\0', std::string::npos)) {
    std::vector<std::string> fields = split(record, '\t', 3);
    // A record with fewer than three fields gets empty strings for the others.
    fields.resize(3);
    // The listing has the content type before the data, while the call takes it last.
    body.add(io::swagger::client::model::ModelBase::toHttpContent(fields[0], fields[2], fields[1]));
  }
}

const std::vector<ModelEntry>& models() {
  using namespace io::swagger::client::model;
#define PEMBLOR_FUZZ_ENTRY(name) {#name, &make<name>},
  static const std::vector<ModelEntry> table = {PEMBLOR_FUZZ_MODELS(PEMBLOR_FUZZ_ENTRY)};
#undef PEMBLOR_FUZZ_ENTRY
  return table;
}

const ModelEntry& model_for(unsigned char selector) {
  const auto& table = models();
  // The remainder turns any byte into a valid index: with 100 entries, 250 picks entry 50.
  return table[selector % table.size()];
}

void fail(const std::string& what, const std::string& model,
          const std::vector<std::string>& texts) {
  std::fprintf(stderr, "==fuzz== %s (%s)\n", what.c_str(), model.c_str());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::fprintf(stderr, "==fuzz== text %zu (%zu bytes):\n%s\n", i + 1, texts[i].size(),
                 texts[i].c_str());
  }
  // abort need not flush open streams, so the report is written out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace pemblor::fuzz
