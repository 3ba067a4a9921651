// The date-time writer gives the JSON library's own ISO 8601 text, or its
// exception, for every instant, but for the one day of 400 years that the
// library writes as the day after.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <cpprest/asyncrt_utils.h>

#include "model/ModelBase.h"
#include "model/detail_datetime.h"

#include "ModelTestSupport.h"

using io::swagger::client::model::ModelBase;
using io::swagger::client::model::detail::isoDateTime;

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr uint64_t kLastWritten = UINT64_C(0x24C85A5ED1C018F0);  // 9999-12-31T23:59:59.999Z

utility::datetime at(uint64_t ticks) { return utility::datetime() + ticks; }

// The library's text, or "raises <what>".
std::string libraryText(const utility::datetime& value) {
  try {
    return value.to_string(utility::datetime::ISO_8601);
  } catch (const std::exception& e) {
    return std::string("raises ") + e.what();
  }
}

std::string ownText(const utility::datetime& value) {
  try {
    return isoDateTime(value);
  } catch (const std::exception& e) {
    return std::string("raises ") + e.what();
  }
}

// Whether the library writes this instant's day as the day after: the last
// day of each 400 years counted from 1601 (2000-12-31, 2400-12-31, ...).
bool libraryWritesTheDayAfter(uint64_t ticks) {
  constexpr uint64_t kDaysPer400Years = 146097;
  return ticks / kTicksPerDay % kDaysPer400Years == kDaysPer400Years - 1;
}

// The library's text with its one wrong date put right: such a day is always
// December 31, so it is the text of the same time a day earlier, on the 31st.
std::string rightText(uint64_t ticks) {
  if (ticks > kLastWritten || !libraryWritesTheDayAfter(ticks)) return libraryText(at(ticks));
  std::string text = libraryText(at(ticks - kTicksPerDay));
  return text.replace(text.find("-12-30T"), 7, "-12-31T");
}

// Fails at the first instant whose text differs, naming it.
void expectSameText(const std::vector<uint64_t>& instants) {
  for (uint64_t ticks : instants) {
    const std::string expected = rightText(ticks);
    ASSERT_EQ(ownText(at(ticks)), expected) << "interval " << ticks;
  }
}

uint64_t ticksOf(const std::string& text) {
  return utility::datetime::from_string(text, utility::datetime::ISO_8601).to_interval();
}

TEST(IsoDateTime, WritesTheLibrarysTextAtTheEdgesOfItsRange) {
  const uint64_t unixEpoch = ticksOf("1970-01-01T00:00:00Z");
  expectSameText({0, 1, 9, 10, 1200, kTicksPerSecond - 1, kTicksPerSecond, kTicksPerDay - 1,
                  kTicksPerDay, unixEpoch - 1, unixEpoch, unixEpoch + 1, kLastWritten - 1,
                  kLastWritten, kLastWritten + 1, kLastWritten + kTicksPerSecond,
                  UINT64_C(0x7FFFFFFFFFFFFFFF), UINT64_C(0x8000000000000000),
                  UINT64_C(0xFFFFFFFFFFFFFFFF)});
  EXPECT_EQ(isoDateTime(at(0)), "1601-01-01T00:00:00Z");
  EXPECT_EQ(isoDateTime(at(unixEpoch + 1200)), "1970-01-01T00:00:00.00012Z");
  EXPECT_EQ(isoDateTime(at(kLastWritten)), "9999-12-31T23:59:59.999Z");
}

// The JSON library writes the last day of each 400 years from 1601 as the day
// after; a date read from text must write back as it was read.
TEST(IsoDateTime, WritesTheLastDayOf400YearsAsThatDay) {
  for (const char* text :
       {"2000-12-31T00:00:00Z", "2000-12-31T12:00:00.5Z", "2000-12-31T23:59:59.9999999Z",
        "2400-12-31T06:00:00Z", "9600-12-31T23:59:59Z"}) {
    EXPECT_TRUE(libraryWritesTheDayAfter(ticksOf(text))) << text;
    web::json::value json = web::json::value::string(text);
    EXPECT_EQ(ModelBase::toJson(ModelBase::dateFromJson(json)).as_string(), text);
  }
  EXPECT_EQ(isoDateTime(at(ticksOf("2000-12-30T23:59:59Z"))), "2000-12-30T23:59:59Z");
  EXPECT_EQ(isoDateTime(at(ticksOf("2001-01-01T00:00:00Z"))), "2001-01-01T00:00:00Z");
}

TEST(IsoDateTime, WritesTheLibrarysTextAroundEveryYearAndLeapDay) {
  std::vector<uint64_t> instants;
  for (int year = 1601; year <= 9999; ++year) {
    const std::string y = std::to_string(year);
    for (const char* dayText :
         {"-01-01T00:00:00Z", "-02-28T23:59:59Z", "-03-01T00:00:00Z", "-12-31T23:59:59Z"}) {
      const uint64_t ticks = ticksOf(y + dayText);
      instants.insert(instants.end(), {ticks - 1, ticks, ticks + 1, ticks + kTicksPerDay / 2});
    }
  }
  expectSameText(instants);
}

TEST(IsoDateTime, WritesTheLibrarysTextForManyInstantsAndFractions) {
  std::vector<uint64_t> instants;
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    uint64_t ticks = (state >> 1) % (kLastWritten + 1);
    // Every count of fraction digits, from none to seven.
    const uint64_t scale[] = {kTicksPerSecond, 1000000, 100000, 10000, 1000, 100, 10, 1};
    ticks -= ticks % scale[i % 8];
    instants.push_back(ticks);
  }
  expectSameText(instants);
}

TEST(IsoDateTime, IsTheTextOfDateTimesInJsonAndFormData) {
  const utility::datetime value = at(ticksOf("2024-03-05T06:07:08Z") + 1234500);
  EXPECT_EQ(ModelBase::toJson(value).as_string(), "2024-03-05T06:07:08.12345Z");
  EXPECT_EQ(pemblor::test::dataOf(ModelBase::toHttpContent("t", value, "")),
            "2024-03-05T06:07:08.12345Z");
  // Past the library's last written instant its exception passes.
  EXPECT_THROW(ModelBase::toJson(at(kLastWritten + 1)), std::exception);
  EXPECT_THROW(ModelBase::toHttpContent("t", at(kLastWritten + 1), ""), std::exception);
}

}  // namespace
