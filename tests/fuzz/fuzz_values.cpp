// The foundation's values: Base64 text, form-data parts read as each kind of
// value and written back, the JSON form of a file part, and date-time texts.
// The whole input is the text under test for each of them.

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzModels.h"
#include "model/HttpContent.h"
#include "model/ModelBase.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::ModelBase;
using pemblor::fuzz::fail;
using pemblor::fuzz::same_json;

namespace {

std::string bytes_of(const std::shared_ptr<std::istream>& stream) {
  std::ostringstream out;
  out << stream->rdbuf();
  return out.str();
}

void base64(const std::string& input) {
  // Any bytes encode, and decode to the same bytes.
  const std::string encoded = ModelBase::toBase64(input);
  if (encoded.size() != 4 * ((input.size() + 2) / 3)) fail("Base64 length", "", {input, encoded});
  if (ModelBase::toBase64(std::make_shared<std::istringstream>(input)) != encoded) {
    fail("Base64 of a stream differs from Base64 of the string", "", {input, encoded});
  }
  if (bytes_of(ModelBase::fromBase64(encoded)) != input) {
    fail("Base64 does not decode to its bytes", "", {input, encoded});
  }
  // Text that decodes gives bytes whose encoding decodes to them again.
  std::string decoded;
  try {
    decoded = bytes_of(ModelBase::fromBase64(input));
  } catch (const web::json::json_exception&) {
    return;
  }
  std::size_t padding = 0;
  while (padding < input.size() && input[input.size() - 1 - padding] == '=') ++padding;
  if (decoded.size() != input.size() / 4 * 3 - padding) {
    fail("decoded Base64 length", "", {input, decoded});
  }
  if (bytes_of(ModelBase::fromBase64(ModelBase::toBase64(decoded))) != decoded) {
    fail("decoded Base64 does not encode back", "", {input});
  }
}

void parts(const std::string& input) {
  auto part = ModelBase::toHttpContent("value", input, "text/plain");
  if (ModelBase::stringFromHttpContent(part) != input) fail("part text", "", {input});

  // Numbers read from text write a text that reads as the same number.
  try {
    const int32_t n = ModelBase::int32_tFromHttpContent(part);
    if (ModelBase::int32_tFromHttpContent(ModelBase::toHttpContent("n", n, "")) != n) {
      fail("32-bit integer part", "", {input});
    }
  } catch (const web::json::json_exception&) {
  }
  try {
    const int64_t n = ModelBase::int64_tFromHttpContent(part);
    if (ModelBase::int64_tFromHttpContent(ModelBase::toHttpContent("n", n, "")) != n) {
      fail("64-bit integer part", "", {input});
    }
  } catch (const web::json::json_exception&) {
  }
  const bool flag = ModelBase::boolFromHttpContent(part);
  if (ModelBase::boolFromHttpContent(ModelBase::toHttpContent("b", flag ? 1 : 0, "")) != flag) {
    fail("boolean part", "", {input});
  }
  const double d = ModelBase::doubleFromHttpContent(part);
  ModelBase::toHttpContent("d", d, "");
  ModelBase::floatFromHttpContent(part);

  // JSON text in a part reads to a value that writes and reads the same, up
  // to what the JSON library itself changes (same_json).
  try {
    web::json::value value = ModelBase::valueFromHttpContent(part);
    const std::string text = value.serialize();
    auto again = ModelBase::toHttpContent("j", value, "application/json");
    const std::string back = ModelBase::valueFromHttpContent(again).serialize();
    if (!same_json(text, back)) fail("JSON part does not read back", "", {input, text, back});
  } catch (const web::json::json_exception&) {
  }

  // A file part travels through its JSON form unchanged, but for its name.
  part->setFileName(input);
  part->setContentDisposition(input);
  web::json::value file = ModelBase::toJson(part);
  auto back = ModelBase::fileFromJson(file);
  if (back->getFileName() != input || back->getContentDisposition() != input ||
      back->getContentType() != "text/plain" || ModelBase::stringFromHttpContent(back) != input) {
    fail("file part does not read back from JSON", "", {input, file.serialize()});
  }
}

void datetimes(const std::string& input) {
  // A date-time read from text writes a text that reads as the same instant.
  web::json::value text = web::json::value::string(input);
  const utility::datetime from_json = ModelBase::dateFromJson(text);
  const utility::datetime from_part =
      ModelBase::dateFromHttpContent(ModelBase::toHttpContent("t", input, ""));
  if (from_json != from_part) fail("JSON and form data read a date-time apart", "", {input});

  web::json::value written = ModelBase::toJson(from_json);
  const utility::datetime again = ModelBase::dateFromJson(written);
  if (again != from_json) {
    fail("date-time does not read back", "", {input, written.as_string()});
  }
  auto part = ModelBase::toHttpContent("t", from_part, "");
  if (ModelBase::stringFromHttpContent(part) != written.as_string()) {
    fail("date-time written apart in JSON and form data", "", {input, written.as_string()});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    base64(input);
    parts(input);
    datetimes(input);
  } catch (const std::exception& e) {
    fail(std::string("raised ") + e.what(), "", {input});
  }
  return 0;
}
