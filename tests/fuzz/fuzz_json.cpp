// JSON round trip of every model class. The first byte picks the class, the
// rest is the JSON text. A text that does not parse or does not fit the class
// is a normal outcome (web::json::json_exception); any other exception of
// fromJson is a failure. What the class then writes
// (J1) must read back into a fresh instance that writes the same text (J2).

#include <cpprest/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "FuzzModels.h"

using pemblor::fuzz::fail;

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
    j1 = first->toJson().serialize();
    web::json::value again = web::json::value::parse(j1);
    auto second = entry.make();
    second->fromJson(again);
    j2 = second->toJson().serialize();
  } catch (const std::exception& e) {
    fail(std::string("round trip raised ") + e.what(), entry.name, {input, j1});
  }
  if (j1 != j2) fail("round trip differs", entry.name, {input, j1, j2});
  return 0;
}
