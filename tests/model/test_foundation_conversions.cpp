// The static value conversions of ModelBase: to and from JSON values and
// form-data parts, and file parts in JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

#include "model/HttpContent.h"
#include "model/Message_resource.h"
#include "model/ModelBase.h"
#include "model/Mount_target_snapshot_metadata.h"
#include "model/MultipartFormData.h"
#include "model/Notification_policy_details.h"
#include "model/Object.h"

#include "ModelTestSupport.h"

using io::swagger::client::model::HttpContent;
using io::swagger::client::model::Message_resource;
using io::swagger::client::model::ModelBase;
using io::swagger::client::model::Mount_target_snapshot_metadata;
using io::swagger::client::model::MultipartFormData;
using io::swagger::client::model::Notification_policy_details;
using io::swagger::client::model::Object;
using pemblor::test::dataOf;
using web::json::value;

namespace {

const utility::datetime SomeTime =
    utility::datetime::from_string("2024-03-05T06:07:08Z", utility::datetime::ISO_8601);

// Gives the readers a part holding this text. The name and the empty content type are fillers,
// since the readers are handed the part directly and do not look it up.
std::shared_ptr<HttpContent> textPart(const std::string& text) {
  return ModelBase::toHttpContent("p", text, "");
}

}  // namespace

TEST(ToJson, GivesTheJsonOfEachValueKind) {
  auto model = std::make_shared<Object>();
  model->setValue("k", value::number(1));
  // The string is wrapped in std::string because a bare literal is a pointer, which C++ would
  // rather convert to bool than to a string class. Note the two nulls: an empty model pointer and
  // also an empty list give null, not {} or [].
  const struct {
    const char* what;
    value json;
    std::string text;
  } cases[] = {
      {"string", ModelBase::toJson(std::string("a\"b")), R"("a\"b")"},
      {"date-time", ModelBase::toJson(SomeTime), R"("2024-03-05T06:07:08Z")"},
      {"int32", ModelBase::toJson(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {"int64", ModelBase::toJson(int64_t{9000000000}), "9000000000"},
      {"double", ModelBase::toJson(0.5), "0.5"},
      {"bool", ModelBase::toJson(true), "true"},
      {"empty model", ModelBase::toJson(std::shared_ptr<ModelBase>()), "null"},
      {"model", ModelBase::toJson(std::shared_ptr<ModelBase>(model)), R"({"k":1})"},
      {"empty list", ModelBase::toJson(std::vector<std::string>{}), "null"},
      {"list of one", ModelBase::toJson(std::vector<std::string>{"x"}), R"(["x"])"},
      {"list", ModelBase::toJson(std::vector<std::string>{"b", "a"}), R"(["b","a"])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.json.serialize(), c.text) << c.what;
  }
}

// The string conversion decides itself whether the text needs escapes; every
// byte, in every place of an eight- or sixteen-byte step and of the tail, is
// written as the JSON library writes it.
TEST(ToJson, WritesEveryStringAsTheJsonLibraryDoes) {
  // For each byte this tries the 820 pairs of length and position up to 40, about 210,000
  // comparisons in total. The length starts at 1 because an empty text has no position to change;
  // the check after the loops covers it.
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t length = 1; length <= 40; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(byte);
        ASSERT_EQ(ModelBase::toJson(text).serialize(), value::string(text).serialize())
            << "byte " << byte << " at " << at << " of " << length;
      }
    }
  }
  EXPECT_EQ(ModelBase::toJson(std::string()).serialize(), "\"\"");
}

// Strings are the lenient case: another kind of value reads as "" and nothing is raised. The
// number and boolean readers below raise instead.
TEST(FromJson, StringOfAnyOtherKindIsEmpty) {
  for (const char* text : {"null", "1", "true", "[\"a\"]", "{\"a\":\"b\"}"}) {
    value v = value::parse(text);
    EXPECT_EQ(ModelBase::stringFromJson(v), "") << text;
  }
  value s = value::string("abc");
  EXPECT_EQ(ModelBase::stringFromJson(s), "abc");
}

TEST(FromJson, Int32ReadsWholeNumbersInRangeAndCutsFractions) {
  // Fractions are cut toward zero before the range is judged. That is why 2147483647.5 is accepted
  // as 2147483647 and -2147483648.9 as the minimum, though both lie just outside the range as they
  // stand.
  const std::pair<const char*, int32_t> accepted[] = {
      {"42", 42},
      {"-7", -7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"3.9", 3},
      {"-3.9", -3},
      {"2147483647.5", 2147483647},
      {"-2147483648.9", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : accepted) {
    value v = value::parse(c.first);
    EXPECT_EQ(ModelBase::int32_tFromJson(v), c.second) << c.first;
  }
  // 2147483648.0 is a whole number one past the maximum, so cutting cannot bring it back into
  // range. 4294967296 is 2^32 and would turn into 0 if only its low 32 bits were kept. The quoted
  // "42" shows that text is not converted.
  for (const char* text :
       {"2147483648", "-2147483649", "4294967296", "1e10", "-1e10", "2147483648.0",
        "18446744073709551615", "\"42\"", "null", "true", "[1]"}) {
    value v = value::parse(text);
    EXPECT_THROW(ModelBase::int32_tFromJson(v), web::json::json_exception) << text;
  }
}

TEST(FromJson, Int64ReadsWholeNumbersInRangeAndCutsFractions) {
  // The extremes of the type have to come through exactly, which a detour through double would not
  // allow: 9223372036854775807 would be rounded up to 2^63 and no longer fit.
  const std::pair<const char*, int64_t> accepted[] = {
      {"9000000000", 9000000000},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"-2.5", -2},
      {"1e18", 1000000000000000000},
  };
  for (const auto& c : accepted) {
    value v = value::parse(c.first);
    EXPECT_EQ(ModelBase::int64_tFromJson(v), c.second) << c.first;
  }
  // The JSON library holds "-9223372036854775809" as the double -2^63.
  for (const char* text : {"9223372036854775808", "18446744073709551615", "-9223372036854775809",
                           "1e19", "-9.3e18", "\"1\"", "null"}) {
    // Because of that rounding, a double of -2^63 has to be refused although it equals the
    // smallest int64: it may stand for a number below the range. The same limit written as an
    // integer is accepted in the table above.
    value v = value::parse(text);
    EXPECT_THROW(ModelBase::int64_tFromJson(v), web::json::json_exception) << text;
  }
}

TEST(FromJson, OtherKindsReadOrRaise) {
  // 0.5 has an exact binary form in float and double, so the comparisons below can be exact.
  value half = value::number(0.5);
  value three = value::number(3);
  value yes = value::boolean(true);
  value time = ModelBase::toJson(SomeTime);
  value garbage = value::string("not a time");
  EXPECT_EQ(ModelBase::doubleFromJson(half), 0.5);
  EXPECT_EQ(ModelBase::doubleFromJson(three), 3.0);
  EXPECT_EQ(ModelBase::floatFromJson(half), 0.5f);
  EXPECT_TRUE(ModelBase::boolFromJson(yes));
  EXPECT_EQ(ModelBase::dateFromJson(time), SomeTime);
  // Text that is no date-time gives the default value without an error, while a number in place of
  // the text raises, as the last check shows. Callers cannot tell unreadable text from a missing
  // date by an exception.
  EXPECT_EQ(ModelBase::dateFromJson(garbage), utility::datetime());

  value text = value::string("1");
  value nothing = value::null();
  EXPECT_THROW(ModelBase::doubleFromJson(text), web::json::json_exception);
  EXPECT_THROW(ModelBase::floatFromJson(nothing), web::json::json_exception);
  EXPECT_THROW(ModelBase::boolFromJson(three), web::json::json_exception);
  EXPECT_THROW(ModelBase::dateFromJson(three), web::json::json_exception);
}

TEST(ToHttpContent, HoldsTheValueTextAsAFormDataPart) {
  // Booleans become "1" and "0", not words. Doubles are written with six significant digits, so
  // 1.2345678 turns into "1.23457" and a round trip through form data loses the rest. The line
  // break in the first text stays as it is.
  const std::pair<std::shared_ptr<HttpContent>, std::string> cases[] = {
      {ModelBase::toHttpContent("n", std::string("a b\r\n"), "text/plain"), "a b\r\n"},
      {ModelBase::toHttpContent("n", int32_t{-5}, ""), "-5"},
      {ModelBase::toHttpContent("n", true, ""), "1"},
      {ModelBase::toHttpContent("n", false, ""), "0"},
      {ModelBase::toHttpContent("n", int64_t{-9000000000}, ""), "-9000000000"},
      {ModelBase::toHttpContent("n", 1.2345678, ""), "1.23457"},
      {ModelBase::toHttpContent("n", 1e20, ""), "1e+20"},
      {ModelBase::toHttpContent("n", 0.5, ""), "0.5"},
      {ModelBase::toHttpContent("n", SomeTime, ""), "2024-03-05T06:07:08Z"},
      {ModelBase::toHttpContent("n", value::parse(R"({"b":1,"a":[true]})"), "application/json"),
       R"({"a":[true],"b":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    EXPECT_EQ(c.first->getName(), "n");
    EXPECT_EQ(c.first->getContentDisposition(), "form-data");
    EXPECT_EQ(c.first->getFileName(), "");
    EXPECT_EQ(dataOf(c.first), c.second);
  }
  // The content type is taken over as given, and an empty one stays empty instead of being
  // replaced by a default.
  EXPECT_EQ(cases[0].first->getContentType(), "text/plain");
  EXPECT_EQ(cases[1].first->getContentType(), "");
}

TEST(FromHttpContent, ReadsNumbersAndBooleansLeniently) {
  // One text with the result for each reader. Numbers skip leading blanks and stop at the first
  // character that does not fit, so " 42abc" is 42 and "2.5x" is 2 for the integers but 2.5 for a
  // double. As a boolean, a nonzero number or the word true in any case is true; "yes" is neither,
  // so it reads as false.
  const struct {
    std::string text;
    int32_t i32;
    int64_t i64;
    double d;
    bool b;
  } cases[] = {
      {" 42abc", 42, 42, 42, true}, {"abc", 0, 0, 0, false}, {"", 0, 0, 0, false},
      {"2.5x", 2, 2, 2.5, true},    {"0", 0, 0, 0, false},   {"1", 1, 1, 1, true},
      {"2", 2, 2, 2, true},         {"true", 0, 0, 0, true}, {" TRUE ", 0, 0, 0, true},
      {"False", 0, 0, 0, false},    {"yes", 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // A new part is made for each reader, so that no result depends on where an earlier read left
    // the stream.
    EXPECT_EQ(ModelBase::int32_tFromHttpContent(textPart(c.text)), c.i32);
    EXPECT_EQ(ModelBase::int64_tFromHttpContent(textPart(c.text)), c.i64);
    EXPECT_EQ(ModelBase::doubleFromHttpContent(textPart(c.text)), c.d);
    EXPECT_EQ(ModelBase::floatFromHttpContent(textPart(c.text)), static_cast<float>(c.d));
    EXPECT_EQ(ModelBase::boolFromHttpContent(textPart(c.text)), c.b);
  }
}

// The number and boolean readers read as formatted extraction from a string
// stream of the part's text does, in whatever global locale is set; an
// integer reader raises where that extraction fails with a number (a number
// outside the type).
template <class T>
T extracted(const std::string& text, bool* outOfRange = nullptr) {
  std::istringstream stream(text);
  // The start value matters: for empty or blank text the extraction gives up before it stores
  // anything, and this 0 is then the result.
  T value = 0;
  stream >> value;
  // A failed extraction stores 0 when there was no number, and the nearest limit when the number
  // was too large or too small. So "abc" fails with 0 and is not out of range, while "2147483648"
  // fails as int32 with 2147483647 and is.
  if (outOfRange) *outOfRange = stream.fail() && value != 0;
  return value;
}

// Works out the expected result first, then either demands the exception or compares the values.
// The read is passed as a function because it must run inside the macro that catches the
// exception.
template <class T>
void expectIntegerAsExtracted(const std::function<T()>& read, const std::string& text) {
  bool outOfRange = false;
  const T expected = extracted<T>(text, &outOfRange);
  if (outOfRange) {
    EXPECT_THROW(read(), web::json::json_exception);
  } else {
    EXPECT_EQ(read(), expected);
  }
}

bool extractedBool(const std::string& text) {
  std::istringstream words(text);
  std::string word;
  words >> word;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes such as \xa0 are where char is signed.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Only a whole word counts. "false1" is not one of the two, so it goes on to the numeric
  // extraction, which finds no digit and gives false.
  if (word == "true" || word == "false") return word == "true";
  return extracted<bool>(text);
}

void expectReadAsExtracted(const std::string& text) {
  SCOPED_TRACE("\"" + text + "\"");
  // A part as calling code would make it, with its own stream set through setData. The readers may
  // treat it differently inside from a part made by a conversion, so both kinds have to give the
  // same results.
  auto user = [&] {
    auto part = std::make_shared<HttpContent>();
    part->setData(std::make_shared<std::stringstream>(text));
    return part;
  };
  // The list holds functions and not parts, so that each read below starts with a part nobody has
  // read from.
  for (const auto& make : std::vector<std::function<std::shared_ptr<HttpContent>()>>{
           [&] { return textPart(text); }, user}) {
    expectIntegerAsExtracted<int32_t>([&] { return ModelBase::int32_tFromHttpContent(make()); },
                                      text);
    expectIntegerAsExtracted<int64_t>([&] { return ModelBase::int64_tFromHttpContent(make()); },
                                      text);
    EXPECT_EQ(ModelBase::boolFromHttpContent(make()), extractedBool(text));
  }
}

// Signs, blanks, leading zeros, both sides of the integer limits, and text that only begins like a
// number. The literal "\xa0" is kept apart from the "5" after it because a hex escape takes in as
// many hex digits as follow and would swallow the 5.
const char* const NumberTexts[] = {
    "",
    " ",
    "0",
    "-0",
    "+7",
    "-1",
    "00012",
    "\t\n\v\f\r 9",
    "9\t",
    "-",
    "+",
    "- 5",
    "+-1",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "99999999999999999999999",
    "-99999999999999999999999",
    "0x1F",
    "1e3",
    ".5",
    "1,000",
    "1,000,000",
    "\xa0"
    "5",
    "5\xc2\xa0",
    " TRUE ",
    "false1",
    "FaLsE",
};

TEST(FromHttpContent, ReadsIntegersAndBooleansAsFormattedExtractionDoes) {
  for (const char* text : NumberTexts) expectReadAsExtracted(text);
}

// Digits grouped by thousands, as some locales read them.
struct ThousandsPunct : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  // The string holds the number 3 as a character code, meaning groups of three digits. The digit
  // "3" would mean groups of 51.
  std::string do_grouping() const override { return "\3"; }
};

TEST(FromHttpContent, ReadsIntegersInTheGlobalLocale) {
  // The new locale takes ownership of the facet, so nothing has to delete it. String streams take
  // the global locale when they are constructed, which is how the comparison extraction picks it
  // up as well.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new ThousandsPunct));
  for (const char* text : NumberTexts) expectReadAsExtracted(text);
  EXPECT_EQ(ModelBase::int32_tFromHttpContent(textPart("1,000")), 1000);
  // The global locale belongs to the whole process, so it has to be put back before the test ends,
  // or later tests would read "1,000" differently. The check after it shows the effect: the comma
  // ends the number again and 1 is left.
  std::locale::global(previous);
  EXPECT_EQ(ModelBase::int32_tFromHttpContent(textPart("1,000")), 1);
}

// A conversion's part makes its data stream only when asked for it; the
// stream then stands where earlier reads and writes of the part left it.
TEST(ConversionPart, StreamMadeLaterStandsWhereReadsAndWritesLeftIt) {
  auto fresh = textPart("abc");
  // The stream asked for has to be a real string stream positioned at its start, so that code
  // which reads it directly gets the whole text.
  ASSERT_NE(std::dynamic_pointer_cast<std::stringstream>(fresh->getData()), nullptr);
  EXPECT_EQ(fresh->getData()->tellg(), 0);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*fresh->getData()), {}), "abc");

  auto read = textPart("abc");
  EXPECT_EQ(ModelBase::stringFromHttpContent(read), "abc");
  // Reading the part as text moves the stream to position 3, the end, but leaves no end flag set.
  // A second read through the conversion still gives the whole text, because it does not continue
  // from that position.
  EXPECT_EQ(read->getData()->tellg(), 3);
  EXPECT_TRUE(read->getData()->good());
  EXPECT_EQ(ModelBase::stringFromHttpContent(read), "abc");

  // A target that takes two bytes leaves the stream after them.
  struct TwoBytes : std::streambuf {
    std::string got;
    int_type overflow(int_type c) override {
      // The buffer has no put area, so each character arrives here on its own. After two of them
      // this returns end of file, which tells the writer that the target takes no more.
      if (got.size() == 2 || traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
      got += traits_type::to_char_type(c);
      return c;
    }
  } sink;
  std::ostream target(&sink);
  auto written = textPart("abc");
  written->writeTo(target);
  EXPECT_EQ(sink.got, "ab");
  // A write that stops early leaves the target's state good, so the caller cannot notice the
  // missing byte from the stream. The position of 2 below shows that the refused byte was not
  // consumed.
  EXPECT_TRUE(target.good());
  EXPECT_EQ(written->getData()->tellg(), 2);

  auto replaced = textPart("abc");
  // The new stream has to replace the text given at creation for both ways of getting at the data.
  // Setting it to null afterwards must not bring "abc" back: the part then has no data and reads
  // as empty.
  replaced->setData(std::make_shared<std::stringstream>("xy"));
  EXPECT_EQ(ModelBase::stringFromHttpContent(replaced), "xy");
  EXPECT_EQ(dataOf(replaced), "xy");
  replaced->setData(nullptr);
  EXPECT_EQ(replaced->getData(), nullptr);
  EXPECT_EQ(dataOf(replaced), "");
}

TEST(FromHttpContent, IntegerOutsideItsTypeRaises) {
  // One text with a separate answer for each width, so a number such as 2147483648 is checked both
  // as too large for int32 and as valid for int64. The text with blanks and a trailing word shows
  // that the range check applies to the number found and not to the whole text.
  const struct {
    std::string text;
    bool int32_fits;
    bool int64_fits;
  } cases[] = {
      {"2147483647", true, true},
      {"-2147483648", true, true},
      {"2147483648", false, true},
      {"-2147483649", false, true},
      {" -9000000000 rest", false, true},
      {"9223372036854775807", false, true},
      {"-9223372036854775808", false, true},
      {"9223372036854775808", false, false},
      {"-9223372036854775809", false, false},
      {"99999999999999999999", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    if (c.int32_fits) {
      // The expected number comes from the standard library, which also skips leading blanks and
      // stops at the first character that does not fit. It is called only for texts that fit,
      // since it would throw its own exception otherwise.
      EXPECT_EQ(ModelBase::int32_tFromHttpContent(textPart(c.text)), std::stoi(c.text));
    } else {
      EXPECT_THROW(ModelBase::int32_tFromHttpContent(textPart(c.text)), web::json::json_exception);
    }
    if (c.int64_fits) {
      EXPECT_EQ(ModelBase::int64_tFromHttpContent(textPart(c.text)), std::stoll(c.text));
    } else {
      EXPECT_THROW(ModelBase::int64_tFromHttpContent(textPart(c.text)), web::json::json_exception);
    }
  }
}

// The JSON library's std::range_error for a high surrogate escape without its
// low one reaches every reader of a JSON part as its json_exception.
TEST(FromHttpContent, JsonPartWithABrokenSurrogatePairRaisesTheJsonError) {
  const std::string broken = R"({"a":"\ud800\u0041"})";
  auto bodyWith = [&](const std::string& name, const std::string& text) {
    auto body = std::make_shared<MultipartFormData>("BND");
    body->add(ModelBase::toHttpContent(name, text, "application/json"));
    return body;
  };
  Object object;
  Message_resource message;
  Notification_policy_details details;
  // Four ways to reach the JSON parser: a single value, a free-form object, a map member and a
  // list member. The part names must match the members looked up, or the broken text would not be
  // parsed at all and the case would fail with "nothing raised".
  const std::pair<const char*, std::function<void()>> readers[] = {
      {"value", [&] { ModelBase::valueFromHttpContent(textPart(broken)); }},
      {"Object", [&] { object.fromMultiPart(bodyWith("object", broken), ""); }},
      {"map", [&] { message.fromMultiPart(bodyWith("details", broken), ""); }},
      {"list",
       [&] { details.fromMultiPart(bodyWith("protocol_type_list", "[" + broken + "]"), ""); }},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.first);
    try {
      reader.second();
      ADD_FAILURE() << "nothing raised";
    } catch (const web::json::json_exception& e) {
      EXPECT_STREQ(e.what(), "UTF-16 string has invalid low surrogate");
    }
  }
}

// What reads can be written: an instant the JSON library cannot write (after
// 9999-12-31T23:59:59.999Z) reads as the default date-time, as text that is
// not a date-time does.
TEST(Dates, AnInstantThatCannotBeWrittenReadsAsTheDefault) {
  // Some of these look harmless but pass the limit once converted to UTC: 23:30 with an offset of
  // -00:30 is midnight at the start of the year 10000. Others miss it by less than a millisecond,
  // like .9991.
  for (const char* text :
       {"9999-12-31T23:59:59-01:00", "9999-12-31T23:59:60Z", "9999-12-31T23:59:59.9999Z",
        "9999-12-31T23:59:59.9991Z", "9999-12-31T23:30:00-00:30", "9999-12-31T23:00:00-23:59"}) {
    SCOPED_TRACE(text);
    value json = value::string(text);
    EXPECT_EQ(ModelBase::dateFromJson(json), utility::datetime());
    EXPECT_EQ(ModelBase::dateFromHttpContent(textPart(text)), utility::datetime());

    Mount_target_snapshot_metadata metadata;
    value read = value::parse(std::string(R"({"kind":"k","creation_time":")") + text + "\"}");
    metadata.fromJson(read);
    // The member stays present and is written with the default date, 1601-01-01, rather than left
    // out. A creation time that could not be read therefore looks like a real but very old one.
    EXPECT_EQ(metadata.toJson().serialize(),
              R"({"creation_time":"1601-01-01T00:00:00Z","kind":"k"})");
    auto body = std::make_shared<MultipartFormData>("BND");
    body->add(ModelBase::toHttpContent("creation_time", std::string(text), ""));
    Mount_target_snapshot_metadata fromParts;
    fromParts.fromMultiPart(body, "");
    // Writing is the step that would fail if the unwritable instant had been kept, so it is tried
    // for form data as well as for JSON.
    EXPECT_NO_THROW(fromParts.toMultipart(std::make_shared<MultipartFormData>("BND"), ""));
  }
  // The last instant that can be written, and the earliest ones, stay.
  for (const char* text : {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z",
                           "1601-01-01T00:00:00.0000001Z", "1601-01-01T01:00:00Z"}) {
    SCOPED_TRACE(text);
    value json = value::string(text);
    // The comparison with the input text also shows that fractions are kept: .0000001 is one step
    // of 100 nanoseconds, the finest the type holds, and lies just after the default value.
    EXPECT_EQ(ModelBase::toJson(ModelBase::dateFromJson(json)).as_string(), text);
    EXPECT_EQ(ModelBase::dateFromHttpContent(textPart(text)).to_string(utility::datetime::ISO_8601),
              text);
  }
}

TEST(FromHttpContent, ReadsTextDatesAndJson) {
  // The length is passed explicitly because the text contains a zero byte, where a plain literal
  // would end. The reader must return the bytes after it too.
  EXPECT_EQ(ModelBase::stringFromHttpContent(textPart(std::string("a\0b", 3))),
            std::string("a\0b", 3));
  EXPECT_EQ(ModelBase::dateFromHttpContent(textPart("2024-03-05T06:07:08Z")), SomeTime);
  EXPECT_EQ(ModelBase::dateFromHttpContent(textPart("garbage")), utility::datetime());
  EXPECT_EQ(ModelBase::valueFromHttpContent(textPart(R"({"a":[1]})")).serialize(), R"({"a":[1]})");
  // Unfinished JSON raises, while the unreadable date above quietly gives the default. Callers
  // reading JSON parts have to expect an exception.
  EXPECT_THROW(ModelBase::valueFromHttpContent(textPart("{")), web::json::json_exception);
}

TEST(FromHttpContent, MissingPartOrDataReadsAsEmptyText) {
  // A null pointer and a part that never got data are treated alike, so callers need no check
  // before reading. The JSON reader is the exception: empty text is not valid JSON, so it raises.
  for (const auto& part : {std::shared_ptr<HttpContent>(), std::make_shared<HttpContent>()}) {
    EXPECT_EQ(ModelBase::stringFromHttpContent(part), "");
    EXPECT_EQ(ModelBase::int32_tFromHttpContent(part), 0);
    EXPECT_EQ(ModelBase::int64_tFromHttpContent(part), 0);
    EXPECT_EQ(ModelBase::doubleFromHttpContent(part), 0.0);
    EXPECT_FALSE(ModelBase::boolFromHttpContent(part));
    EXPECT_EQ(ModelBase::dateFromHttpContent(part), utility::datetime());
    EXPECT_THROW(ModelBase::valueFromHttpContent(part), web::json::json_exception);
    EXPECT_EQ(ModelBase::toJson(part).serialize(),
              R"({"ContentDisposition":"","ContentType":"","FileName":"","InputStream":""})");

    // Copying from a missing part still gives a usable part with the new name, just without data.
    auto copy = ModelBase::toHttpContent("c", part);
    EXPECT_EQ(copy->getName(), "c");
    EXPECT_EQ(copy->getData(), nullptr);
  }
}

TEST(CopiedPart, SharesTheDataStreamAndItsReadPosition) {
  auto original = ModelBase::toHttpContent("a", std::string("text"), "text/plain");
  original->setFileName("f.txt");
  auto copy = ModelBase::toHttpContent("b", original);
  EXPECT_EQ(copy->getName(), "b");
  EXPECT_EQ(copy->getContentDisposition(), "form-data");
  EXPECT_EQ(copy->getContentType(), "text/plain");
  EXPECT_EQ(copy->getFileName(), "f.txt");
  // The pointers are equal: the copy has its own name but no data of its own. Reading the stream
  // directly through one part moves it for the other.
  EXPECT_EQ(copy->getData(), original->getData());

  EXPECT_EQ(ModelBase::stringFromHttpContent(copy), "text");
  EXPECT_EQ(original->getData()->tellg(), 4);  // the copy's read moved it to its end
  // The shared stream stands at its end now, yet the original still reads as the full text,
  // because the conversion starts from the beginning each time.
  EXPECT_EQ(ModelBase::stringFromHttpContent(original), "text");
  EXPECT_EQ(ModelBase::stringFromHttpContent(copy), "text");
}

TEST(FilePartJson, WritesBase64DataAndReadsItBackWithoutTheName) {
  // The literal is split after \xFF because the "da" of "data" are hex digits and would become
  // part of the escape. The six bytes encode without padding: 80 FF 64 gives "gP9k" and 61 74 61
  // gives "YXRh".
  auto part = ModelBase::toHttpContent("a",
                                       std::string("\x80\xFF"
                                                   "data"),
                                       "application/octet-stream");
  part->setFileName("f.bin");
  value json = ModelBase::toJson(part);
  EXPECT_EQ(json.serialize(),
            R"({"ContentDisposition":"form-data","ContentType":"application/octet-stream",)"
            R"("FileName":"f.bin","InputStream":"gP9kYXRh"})");

  auto back = ModelBase::fileFromJson(json);
  // The JSON has no member for the part's name, so it is empty after reading and the caller has to
  // set it before using the part in a form.
  EXPECT_EQ(back->getName(), "");
  EXPECT_EQ(back->getContentDisposition(), "form-data");
  EXPECT_EQ(back->getContentType(), "application/octet-stream");
  EXPECT_EQ(back->getFileName(), "f.bin");
  EXPECT_EQ(ModelBase::stringFromHttpContent(back),
            "\x80\xFF"
            "data");
}

TEST(FilePartJson, ReadsOnlyTheMembersPresent) {
  // Values that are not objects read like an empty object, and a file name of the wrong kind reads
  // as empty, so none of these raises.
  for (const char* text : {"{}", "7", "null", R"({"FileName":3})"}) {
    value json = value::parse(text);
    auto part = ModelBase::fileFromJson(json);
    EXPECT_EQ(part->getContentDisposition(), "") << text;
    EXPECT_EQ(part->getContentType(), "") << text;
    EXPECT_EQ(part->getFileName(), "") << text;
    EXPECT_EQ(part->getData(), nullptr) << text;
  }
  value emptyData = value::parse(R"({"InputStream":""})");
  auto part = ModelBase::fileFromJson(emptyData);
  // An empty "InputStream" gives a stream with nothing in it, while a missing one gives no stream
  // at all. This is the only way to tell an empty file from absent data, since both read as empty
  // text.
  ASSERT_NE(part->getData(), nullptr);
  EXPECT_EQ(ModelBase::stringFromHttpContent(part), "");
}
