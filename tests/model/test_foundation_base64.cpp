// Base64 both ways: RFC 4648 vectors, every byte value, and malformed input.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <cpprest/json.h>

#include "model/HttpContent.h"
#include "model/ModelBase.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::ModelBase;

namespace {

// Takes int values so that bytes from 0x80 up can be listed without a narrowing error where char
// is signed. Zero bytes are kept too, which a plain string literal would end at.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string decode(const std::string& encoded) {
  auto stream = ModelBase::fromBase64(encoded);
  std::ostringstream out;
  // With an empty stream this insertion sets the failbit of out, which does no harm: str() still
  // returns the empty text.
  out << stream->rdbuf();
  return out.str();
}

std::string allBytes() {
  std::string s;
  // The counter is an int because an eight-bit one could never reach 256, and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

const char* const AllBytesEncoded =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
    "P0BBQkNERUZHSElKS0xNTk9Q"
    "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
    "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch"
    "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/"
    "g4eLj5OXm5+jp6uvs7e7v8PHy"
    "8/T19vf4+fr7/P3+/w==";

// Two texts that belong together. In the test of malformed input, plain holds the expected error
// message instead of decoded data.
struct Vector {
  std::string plain;
  std::string encoded;
};

}  // namespace

TEST(Base64, EncodesAndDecodesKnownVectors) {
  // The bytes FB FF BF split into the six-bit groups 62, 63, 62, 63 and so give "+/+/", the two
  // characters outside letters and digits. The lengths cover no padding, one "=" and two.
  const Vector vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {bytes({0x80}), "gA=="},
      {bytes({0xFF}), "/w=="},
      {bytes({0xFF, 0xFE}), "//4="},
      {bytes({0xFB, 0xFF, 0xBF}), "+/+/"},
      {bytes({0x00, 0x80, 0xFF}), "AID/"},
      {bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC}), "w6nigqw="},
      {allBytes(), AllBytesEncoded},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.encoded);
    EXPECT_EQ(ModelBase::toBase64(v.plain), v.encoded);
    EXPECT_EQ(decode(v.encoded), v.plain);
  }
}

TEST(Base64, EncodesStreamFromItsStartAndMissingStreamAsEmpty) {
  auto stream = std::make_shared<std::stringstream>(std::string("foobar"));
  std::string consumed;
  *stream >> consumed;  // leaves the stream at its end with eofbit set
  // The cast selects the stream overload. Encoding has to clear the end state and go back to the
  // start, or the result would be empty.
  EXPECT_EQ(ModelBase::toBase64(std::shared_ptr<std::istream>(stream)), "Zm9vYmFy");
  EXPECT_EQ(ModelBase::toBase64(std::shared_ptr<std::istream>()), "");
}

// The message tells which check failed. Text cut short without any "=" counts as a character
// error, as "Zg" shows, while "Zg=" is a padding error.
TEST(Base64, RejectsMalformedText) {
  const std::string padding = "Invalid Padding in Base 64!";
  const std::string character = "Non-Valid Character in Base 64!";
  const Vector cases[] = {
      {character, "Zm9v\nYmFy"}, {character, "Zm9v\r\n"}, {character, "Zm 9v"},
      {character, "Zm9v-A=="},   {character, "Zm9v_w=="}, {character, "abcde"},
      {character, "Zg"},         {character, "Zm9"},      {character, "Zm9v\xC3\xA9"},
      {padding, "xy="},          {padding, "Zg="},        {padding, "="},
      {padding, "=="},           {padding, "===="},       {padding, "Z==="},
      {padding, "Zm=v"},         {padding, "=Zm9"},       {padding, "Zg==Zm9v"},
      {padding, "Zg===="},       {padding, "Zm9v="},      {padding, "Zm9vZ=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    try {
      ModelBase::fromBase64(c.encoded);
      ADD_FAILURE() << "no exception";
    } catch (const web::json::json_exception& e) {
      EXPECT_EQ(std::string(e.what()), c.plain);
    }
  }
}

TEST(Base64, FileFromJsonPassesMalformedDataOn) {
  web::json::value file = web::json::value::parse(R"({"InputStream":"xy="})");
  EXPECT_THROW(ModelBase::fileFromJson(file), web::json::json_exception);
}
