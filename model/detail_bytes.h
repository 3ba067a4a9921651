#ifndef PEMBLOR_MODEL_DETAIL_BYTES_H_
#define PEMBLOR_MODEL_DETAIL_BYTES_H_

// Scans of texts that look at several bytes at once: the JSON writer's escape
// check, the form-data header value check and the member name compare. Each
// reads the bytes of its text and nothing beyond them: a load of eight or
// sixteen bytes is made only where that many are left, and the last one of a
// text may overlap the bytes already seen. Internal: not installed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace io {
namespace swagger {
namespace client {
namespace model {
namespace detail {

// Whether the JSON text of `text` needs an escape: a control character (a
// byte below 0x20), '"' or '\\'.
bool needsJsonEscape(std::string_view text);

// Whether a form-data header value holds neither '\r' nor '\n' and, when it
// goes between quotation marks (`quoted`), no '"' either.
bool isPlainHeaderValue(std::string_view value, bool quoted);

namespace bytes {
inline uint64_t load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
inline uint32_t load4(const char* p) {
  uint32_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
}  // namespace bytes

// Whether the name `name` is `key`. Sizes are compared first, which leaves the
// text of most names, on the heap when long, untouched; names of up to 16
// characters, most of them, are compared in two loads each. Inline: the
// member lookup calls it for every member it passes.
inline bool sameKey(std::string_view name, std::string_view key) {
  using bytes::load4;
  using bytes::load8;
  const size_t n = key.size();
  if (name.size() != n) return false;
  const char* a = name.data();
  const char* b = key.data();
  if (n >= 8) {
    if (load8(a) != load8(b) || load8(a + n - 8) != load8(b + n - 8)) return false;
    return n <= 16 || std::memcmp(a + 8, b + 8, n - 16) == 0;
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace detail
}  // namespace model
}  // namespace client
}  // namespace swagger
}  // namespace io

#endif
