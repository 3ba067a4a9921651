#include "ModelBase.h"

#include "detail_datetime.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include "detail_bytes.h"
#include "detail_fields.h"
#include "detail_read.h"
#include "detail_text_part.h"

namespace io {
namespace swagger {
namespace client {
namespace model {

namespace {

const char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char Base64PadChar = '=';

std::shared_ptr<std::istream> textStream(const std::string& text) {
  return std::make_shared<std::stringstream>(text, std::ios_base::in | std::ios_base::out);
}

// A "form-data" part holding the text; its stream is made when first asked for.
std::shared_ptr<HttpContent> newPart(const std::string& name, std::string text,
                                     const std::string& contentType) {
  return std::make_shared<detail::TextPart>(name, std::move(text), contentType);
}

// The whole stream from its start. A stream that cannot seek gives what is
// left from its current position.
std::string readAll(std::istream& stream) {
  stream.clear();
  stream.seekg(0, std::ios_base::beg);
  stream.clear();
  std::string text;
  std::streambuf* buffer = stream.rdbuf();
  if (!buffer) {
    return text;
  }
  char chunk[4096];
  for (std::streamsize got; (got = buffer->sgetn(chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}

// Length of a stream, or -1 when its end cannot be measured. Leaves the read
// position at the start when it can.
std::streamoff measure(std::istream& stream) {
  stream.clear();
  stream.seekg(0, std::ios_base::end);
  const std::streamoff length = stream.fail() ? -1 : static_cast<std::streamoff>(stream.tellg());
  stream.clear();
  stream.seekg(0, std::ios_base::beg);
  stream.clear();
  return length;
}

// Formatted extraction reads as in the classic locale while that is the
// global one; then the readers below do its work without a stream.
bool classicLocale() { return std::locale() == std::locale::classic(); }

bool isClassicSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What extracting a long from a string stream of the text gives in the classic
// locale: white space skipped, an optional sign, decimal digits up to the
// first other character; 0 without digits, the nearest limit when out of range.
// `failed` tells, as the stream's failbit would, that there were no digits or
// the number was out of range.
long extractLong(const std::string& text, bool& failed) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && isClassicSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
  unsigned long result = 0;
  bool digits = false;
  bool overflow = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    const unsigned long digit = static_cast<unsigned long>(text[i] - '0');
    if (result > (limit - digit) / 10) {
      overflow = true;
    } else {
      result = result * 10 + digit;
    }
  }
  failed = !digits || overflow;
  if (!digits) return 0;
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0 - result) : static_cast<long>(result);
}

// Extraction into int goes through long and stops, failing, at the limits of
// int.
template <class T>
T clampedTo(long value, bool& failed) {
  static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(long), "an integer up to long");
  if (value < static_cast<long>(std::numeric_limits<T>::min())) {
    failed = true;
    return std::numeric_limits<T>::min();
  }
  if (value > static_cast<long>(std::numeric_limits<T>::max())) {
    failed = true;
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(value);
}

template <class T>
T extractNumber(const std::string& text) {
  std::istringstream stream(text);
  T value = 0;
  stream >> value;
  return value;
}

// As extractNumber, but a number outside T raises instead of reading as T's
// limit (the extraction then fails with the limit, where text that is no
// number fails with 0).
template <class T>
T extractInteger(const std::string& text, const char* outOfRange) {
  if (classicLocale()) {
    bool failed = false;
    const T whole = clampedTo<T>(extractLong(text, failed), failed);
    if (failed && whole != 0) throw web::json::json_exception(outOfRange);
    return whole;
  }
  std::istringstream stream(text);
  T value = 0;
  stream >> value;
  if (stream.fail() && value != 0) throw web::json::json_exception(outOfRange);
  return value;
}

// The first word of the text, as extracting a std::string gives it.
std::string firstWord(const std::string& text) {
  if (classicLocale()) {
    size_t begin = 0;
    while (begin < text.size() && isClassicSpace(text[begin])) ++begin;
    size_t end = begin;
    while (end < text.size() && !isClassicSpace(text[end])) ++end;
    return text.substr(begin, end - begin);
  }
  std::istringstream words(text);
  std::string word;
  words >> word;
  return word;
}

// A bool extracted in numeric form: 0 is false, any other number true, no
// number false.
bool extractBool(const std::string& text) {
  bool failed = false;
  if (classicLocale()) return extractLong(text, failed) != 0;
  std::istringstream number(text);
  bool result = false;
  number >> result;
  return result;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A whole number of the JSON value, cut toward zero, when it lies in
// [min, max]; otherwise raises instead of wrapping.
template <class T>
T integerFromJson(const web::json::value& value, const char* outOfRange) {
  const web::json::number& number = value.as_number();
  if (number.is_integral()) {
    if (number.is_int64()) {
      const int64_t whole = number.to_int64();
      if (whole >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
          whole <= static_cast<int64_t>(std::numeric_limits<T>::max())) {
        return static_cast<T>(whole);
      }
    }
    throw web::json::json_exception(outOfRange);
  }
  const double whole = std::trunc(number.to_double());
  // -2^(bits-1) is exact as a double, and so is its negation, the first value out of range.
  const double lowest = static_cast<double>(std::numeric_limits<T>::min());
  // The library keeps an integer text below INT64_MIN as a double, which
  // rounds to -2^63 itself: for 64 bits that double is out of range.
  const bool lowestFits = std::numeric_limits<T>::digits < std::numeric_limits<double>::digits;
  if ((whole > lowest || (whole == lowest && lowestFits)) && whole < -lowest) {
    return static_cast<T>(whole);
  }
  throw web::json::json_exception(outOfRange);
}

}  // namespace

ModelBase::~ModelBase() = default;

// To JSON.

web::json::value ModelBase::toJson(const std::string& value) {
  return web::json::value::string(value, detail::needsJsonEscape(value));
}

web::json::value ModelBase::toJson(const utility::datetime& value) {
  // Digits, "-", ":", "T", "." and "Z" only: nothing to escape.
  return web::json::value::string(detail::isoDateTime(value), false);
}

web::json::value ModelBase::toJson(int32_t value) { return web::json::value::number(value); }

web::json::value ModelBase::toJson(int64_t value) { return web::json::value::number(value); }

web::json::value ModelBase::toJson(double value) { return web::json::value::number(value); }

web::json::value ModelBase::toJson(bool value) { return web::json::value::boolean(value); }

web::json::value ModelBase::toJson(std::shared_ptr<ModelBase> value) {
  if (!value) {
    return web::json::value::null();
  }
  return value->toJson();
}

web::json::value ModelBase::toJson(std::shared_ptr<HttpContent> value) {
  web::json::value result = web::json::value::object(false);
  const bool present = static_cast<bool>(value);
  result["ContentDisposition"] = toJson(present ? value->getContentDisposition() : std::string());
  result["ContentType"] = toJson(present ? value->getContentType() : std::string());
  result["FileName"] = toJson(present ? value->getFileName() : std::string());
  result["InputStream"] = toJson(toBase64(present ? value->getData() : nullptr));
  return result;
}

template <>
web::json::value ModelBase::toJson<std::string>(const std::vector<std::string>& value) {
  if (value.empty()) {
    return web::json::value::null();
  }
  std::vector<web::json::value> elements;
  elements.reserve(value.size());
  for (const auto& element : value) {
    elements.push_back(toJson(element));
  }
  return web::json::value::array(std::move(elements));
}

// From JSON.

std::string ModelBase::stringFromJson(web::json::value& value) {
  return value.is_string() ? value.as_string() : std::string();
}

int32_t ModelBase::int32_tFromJson(web::json::value& value) {
  return integerFromJson<int32_t>(value, "Number out of range for a 32-bit integer");
}

int64_t ModelBase::int64_tFromJson(web::json::value& value) {
  return integerFromJson<int64_t>(value, "Number out of range for a 64-bit integer");
}

float ModelBase::floatFromJson(web::json::value& value) {
  return static_cast<float>(value.as_double());
}

double ModelBase::doubleFromJson(web::json::value& value) { return value.as_double(); }

bool ModelBase::boolFromJson(web::json::value& value) { return value.as_bool(); }

utility::datetime ModelBase::dateFromJson(web::json::value& value) {
  return detail::writableOrDefault(
      utility::datetime::from_string(value.as_string(), utility::datetime::ISO_8601));
}

std::shared_ptr<HttpContent> ModelBase::fileFromJson(web::json::value& value) {
  auto content = std::make_shared<HttpContent>();
  if (value.has_field("ContentDisposition")) {
    content->setContentDisposition(stringFromJson(value["ContentDisposition"]));
  }
  if (value.has_field("ContentType")) {
    content->setContentType(stringFromJson(value["ContentType"]));
  }
  if (value.has_field("FileName")) {
    content->setFileName(stringFromJson(value["FileName"]));
  }
  if (value.has_field("InputStream")) {
    content->setData(fromBase64(stringFromJson(value["InputStream"])));
  }
  return content;
}

// To a part.

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const std::string& value,
                                                      const std::string& contentType) {
  return newPart(name, value, contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const utility::datetime& value,
                                                      const std::string& contentType) {
  return newPart(name, detail::isoDateTime(value), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      const web::json::value& value,
                                                      const std::string& contentType) {
  return newPart(name, value.serialize(), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name, int32_t value,
                                                      const std::string& contentType) {
  return newPart(name, std::to_string(value), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name, int64_t value,
                                                      const std::string& contentType) {
  return newPart(name, std::to_string(value), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name, double value,
                                                      const std::string& contentType) {
  std::ostringstream text;
  text << value;
  return newPart(name, text.str(), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent(const std::string& name,
                                                      std::shared_ptr<HttpContent> value) {
  auto content = std::make_shared<HttpContent>();
  content->setName(name);
  if (value) {
    content->setContentDisposition(value->getContentDisposition());
    content->setContentType(value->getContentType());
    content->setData(value->getData());
    content->setFileName(value->getFileName());
  }
  return content;
}

// From a part.

std::string ModelBase::stringFromHttpContent(std::shared_ptr<HttpContent> value) {
  if (!value) {
    return std::string();
  }
  if (detail::TextPart* part = detail::TextPart::of(value.get())) {
    if (const std::string* text = part->readText()) {
      return *text;
    }
  }
  std::shared_ptr<std::istream> data = value->getData();
  if (!data) {
    return std::string();
  }
  return readAll(*data);
}

namespace {
// The text of a part, as stringFromHttpContent reads it: a conversion's part
// lends its own (valid while the caller holds the part), any other is read
// into `copy`.
const std::string& textOf(const std::shared_ptr<HttpContent>& value, std::string& copy) {
  if (detail::TextPart* part = detail::TextPart::of(value.get())) {
    if (const std::string* text = part->readText()) {
      return *text;
    }
  }
  copy = ModelBase::stringFromHttpContent(value);
  return copy;
}
}  // namespace

int32_t ModelBase::int32_tFromHttpContent(std::shared_ptr<HttpContent> value) {
  std::string copy;
  return extractInteger<int32_t>(textOf(value, copy), "Number out of range for a 32-bit integer");
}

int64_t ModelBase::int64_tFromHttpContent(std::shared_ptr<HttpContent> value) {
  std::string copy;
  return extractInteger<int64_t>(textOf(value, copy), "Number out of range for a 64-bit integer");
}

float ModelBase::floatFromHttpContent(std::shared_ptr<HttpContent> value) {
  return extractNumber<float>(stringFromHttpContent(std::move(value)));
}

double ModelBase::doubleFromHttpContent(std::shared_ptr<HttpContent> value) {
  return extractNumber<double>(stringFromHttpContent(std::move(value)));
}

bool ModelBase::boolFromHttpContent(std::shared_ptr<HttpContent> value) {
  std::string copy;
  const std::string& text = textOf(value, copy);
  std::string word = firstWord(text);
  for (char& c : word) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (word == "true") {
    return true;
  }
  if (word == "false") {
    return false;
  }
  return extractBool(text);
}

utility::datetime ModelBase::dateFromHttpContent(std::shared_ptr<HttpContent> value) {
  std::string copy;
  return detail::writableOrDefault(
      utility::datetime::from_string(textOf(value, copy), utility::datetime::ISO_8601));
}

web::json::value ModelBase::valueFromHttpContent(std::shared_ptr<HttpContent> value) {
  std::string copy;
  return detail::parseJson(textOf(value, copy));
}

// Base64.

std::string ModelBase::toBase64(std::string value) { return toBase64(textStream(value)); }

std::string ModelBase::toBase64(std::shared_ptr<std::istream> value) {
  if (!value) {
    return std::string();
  }
  std::string result;
  const std::streamoff length = measure(*value);
  if (length > 0) {
    result.reserve(static_cast<size_t>(4 * ((length + 2) / 3)));
  }
  std::istreambuf_iterator<char> in(*value);
  const std::istreambuf_iterator<char> end;
  unsigned char bytes[3];
  for (;;) {
    int count = 0;
    while (count < 3 && in != end) {
      bytes[count++] = static_cast<unsigned char>(*in);
      ++in;
    }
    if (count == 0) {
      break;
    }
    const uint32_t group = (static_cast<uint32_t>(bytes[0]) << 16) |
                           (count > 1 ? static_cast<uint32_t>(bytes[1]) << 8 : 0) |
                           (count > 2 ? static_cast<uint32_t>(bytes[2]) : 0);
    result += Base64Chars[(group >> 18) & 0x3F];
    result += Base64Chars[(group >> 12) & 0x3F];
    result += count > 1 ? Base64Chars[(group >> 6) & 0x3F] : Base64PadChar;
    result += count > 2 ? Base64Chars[group & 0x3F] : Base64PadChar;
    if (count < 3) {
      break;
    }
  }
  return result;
}

std::shared_ptr<std::istream> ModelBase::fromBase64(const std::string& encoded) {
  auto result = std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out);
  const size_t length = encoded.size();
  // "=" may only end the final four-character group, after at least two
  // data characters: "xy==" or "xyz=".
  size_t dataLength = length;
  while (dataLength > 0 && encoded[dataLength - 1] == Base64PadChar) {
    --dataLength;
  }
  for (size_t i = 0; i < dataLength; ++i) {
    if (encoded[i] == Base64PadChar) {
      throw web::json::json_exception("Invalid Padding in Base 64!");
    }
    if (base64Value(encoded[i]) < 0) {
      throw web::json::json_exception("Non-Valid Character in Base 64!");
    }
  }
  const size_t padding = length - dataLength;
  if (padding > 0 && (padding > 2 || length % 4 != 0)) {
    throw web::json::json_exception("Invalid Padding in Base 64!");
  }
  if (length % 4 != 0) {
    // A group cut short by the end of the text.
    throw web::json::json_exception("Non-Valid Character in Base 64!");
  }
  for (size_t i = 0; i < dataLength; i += 4) {
    const size_t inGroup = std::min<size_t>(4, dataLength - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      group <<= 6;
      if (j < inGroup) {
        group |= static_cast<uint32_t>(base64Value(encoded[i + j]));
      }
    }
    const char bytes[3] = {static_cast<char>((group >> 16) & 0xFF),
                           static_cast<char>((group >> 8) & 0xFF), static_cast<char>(group & 0xFF)};
    result->write(bytes, static_cast<std::streamsize>(inGroup - 1));
  }
  result->seekg(0, std::ios_base::beg);
  return result;
}

}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
