// JSON round trip of every model class. The first byte picks the class, the
// rest is the JSON text. A text that does not parse or does not fit the class
// is a normal outcome (web::json::json_exception); any other exception of
// fromJson is a failure. What the class then writes
// (J1) must read back into a fresh instance that writes the same text (J2),
// or a text that differs from it only by what the JSON library itself changes
// (pemblor::fuzz::same_json). A value holding an infinite number has no
// round trip to check: the JSON library reads a number beyond the range of a
// double (1e400) as infinity and writes it "inf", which no JSON reader takes.

#include <cpprest/json.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "FuzzModels.h"

using pemblor::fuzz::fail;
using pemblor::fuzz::same_json;

namespace {

bool holds_infinity(const web::json::value& value) {
  switch (value.type()) {
    case web::json::value::Number:
      return value.is_double() && std::isinf(value.as_double());
    case web::json::value::Array:
      for (const auto& element : value.as_array()) {
        if (holds_infinity(element)) return true;
      }
      return false;
    case web::json::value::Object:
      for (const auto& member : value.as_object()) {
        if (holds_infinity(member.second)) return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const pemblor::fuzz::ModelEntry& entry = pemblor::fuzz::model_for(data[0]);
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  web::json::value value;
  try {
    value = web::json::value::parse(input);
  } catch (const web::json::json_exception&) {
    return 0;
  } catch (const std::range_error&) {
    // The JSON library's reader raises this for a high surrogate escape not
    // followed by a low one; the library's own readers of outside text turn
    // it into json_exception, this program parses by itself.
    return 0;
  }

  auto first = entry.make();
  try {
    first->fromJson(value);
  } catch (const web::json::json_exception&) {
    return 0;
  } catch (const std::exception& e) {
    fail(std::string("reading raised ") + e.what(), entry.name, {input});
  }

  std::string j1;
  std::string j2;
  try {
    const web::json::value written = first->toJson();
    if (holds_infinity(written)) return 0;
    j1 = written.serialize();
    web::json::value again = web::json::value::parse(j1);
    auto second = entry.make();
    second->fromJson(again);
    j2 = second->toJson().serialize();
  } catch (const std::exception& e) {
    fail(std::string("round trip raised ") + e.what(), entry.name, {input, j1});
  }
  if (!same_json(j1, j2)) fail("round trip differs", entry.name, {input, j1, j2});
  return 0;
}
