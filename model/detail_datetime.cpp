#include "detail_datetime.h"

#include "detail_read.h"

#include <cstdint>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;  // the interval counts 100 ns from 1601-01-01
// Days from 0000-03-01 (a proleptic Gregorian year starting after its leap day) to 1601-01-01.
constexpr uint64_t kDaysTo1601 = 584694;
constexpr uint64_t kDaysPer400Years = 146097;

char* twoDigits(char* out, uint32_t value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

}  // namespace

std::string isoDateTime(const utility::datetime& value) {
  const uint64_t ticks = value.to_interval();
  // Later instants the library refuses, or above 2^63 writes as years beyond 9999.
  if (ticks > kLastWritableTicks) return value.to_string(utility::datetime::ISO_8601);

  // The JSON library writes the last day of each 400 years from 1601
  // (2000-12-31, 2400-12-31, ...) as the day after, so a date read from text
  // would change when written back; the civil date below is the right one.
  const uint64_t seconds = ticks / kTicksPerSecond;
  uint32_t fraction = static_cast<uint32_t>(ticks % kTicksPerSecond);
  const uint32_t ofDay = static_cast<uint32_t>(seconds % 86400);

  // Civil date from a day count in 400-year eras of 146097 days, years
  // starting on March 1 so that the leap day ends them.
  const uint64_t days = seconds / 86400 + kDaysTo1601;
  const uint32_t era = static_cast<uint32_t>(days / kDaysPer400Years);
  const uint32_t ofEra = static_cast<uint32_t>(days % kDaysPer400Years);
  const uint32_t yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
  const uint32_t dayOfYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const uint32_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const uint32_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const uint32_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const uint32_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  char text[32];
  char* out = twoDigits(text, year / 100);
  out = twoDigits(out, year % 100);
  *out++ = '-';
  out = twoDigits(out, month);
  *out++ = '-';
  out = twoDigits(out, day);
  *out++ = 'T';
  out = twoDigits(out, ofDay / 3600);
  *out++ = ':';
  out = twoDigits(out, ofDay / 60 % 60);
  *out++ = ':';
  out = twoDigits(out, ofDay % 60);
  if (fraction != 0) {
    int digits = 7;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    *out++ = '.';
    for (int i = digits - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += digits;
  }
  *out++ = 'Z';
  return std::string(text, out);
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
