#include "detail_bytes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

namespace {
constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of x that is below n (n at most 0x80), and
// possibly of bytes above one that is: enough to tell whether there is one.
inline uint64_t bytesBelow(uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHighs; }
}  // namespace

// The JSON library finds the same itself one character at a time; this looks
// at sixteen at once, or eight for short texts.
bool needsJsonEscape(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
#ifdef __SSE2__
  if (left >= 16) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    const auto needsEscape = [&](const char* at) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      // Unsigned x <= 0x1f exactly when min(x, 0x1f) == x.
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                       _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
      return _mm_movemask_epi8(hit) != 0;
    };
    for (; left > 16; p += 16, left -= 16) {
      if (needsEscape(p)) return true;
    }
    // The last sixteen bytes, which may overlap those already seen.
    return needsEscape(p + left - 16);
  }
#endif
  uint64_t found = 0;
  for (; left >= 8; p += 8, left -= 8) {
    const uint64_t x = bytes::load8(p);
    found |=
        bytesBelow(x, 0x20) | bytesBelow(x ^ (kOnes * '"'), 1) | bytesBelow(x ^ (kOnes * '\\'), 1);
  }
  for (; left > 0; ++p, --left) {
    const auto c = static_cast<unsigned char>(*p);
    found |= (c < 0x20) | (c == '"') | (c == '\\');
  }
  return found != 0;
}

// Eight bytes at a time: a byte equal to c turns into a zero byte of
// x ^ (ones * c), which the borrow test finds.
bool isPlainHeaderValue(std::string_view value, bool quoted) {
  const uint64_t quote = quoted ? kOnes * '"' : kOnes * '\r';
  const char* p = value.data();
  size_t left = value.size();
  uint64_t found = 0;
  for (; left >= 8; p += 8, left -= 8) {
    const uint64_t x = bytes::load8(p);
    found |= bytesBelow(x ^ (kOnes * '\r'), 1) | bytesBelow(x ^ (kOnes * '\n'), 1) |
             bytesBelow(x ^ quote, 1);
  }
  for (; left > 0; ++p, --left) {
    found |= (*p == '\r') | (*p == '\n') | (quoted && *p == '"');
  }
  return found == 0;
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io
