// The scans that look at several bytes at once, against loops that look at
// one byte at a time: at every length from 0 to 40 (the steps of eight and
// sixteen bytes and every tail), with a changed byte at every position. Each
// text lies in a heap block of exactly its size, so that a scan reading past
// its end fails under AddressSanitizer (preset asan).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/detail_bytes.h"

namespace scan = io::swagger::client::model::detail;

namespace {

constexpr size_t kLongest = 40;

// A text in a heap block of exactly its size.
class ExactText {
 public:
  explicit ExactText(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    if (size_) std::memcpy(bytes_.get(), text.data(), size_);
  }
  char& operator[](size_t i) { return bytes_[i]; }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// `length` bytes cycling through `filler`.
std::string filled(size_t length, std::string_view filler) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += filler[i % filler.size()];
  return text;
}

bool escapeByteByByte(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') return true;
  }
  return false;
}

bool plainByteByByte(std::string_view value, bool quoted) {
  for (char c : value) {
    if (c == '\r' || c == '\n' || (quoted && c == '"')) return false;
  }
  return true;
}

bool sameByteByByte(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Fillers are bytes close to those looked for: neighbours, and the same with
// the high bit set.
TEST(ByteScans, JsonEscapeCheckFindsWhatAByteLoopFinds) {
  const std::string filler = "a !#[]~\x7f\x80\x9f\xa2\xdc\xff";
  std::vector<char> changes = {'"', '\\', ' ', '\x7f', '\x80', '\xff'};
  for (int c = 0; c < 0x20; ++c) changes.push_back(static_cast<char>(c));
  for (size_t length = 0; length <= kLongest; ++length) {
    ExactText text(filled(length, filler));
    ASSERT_FALSE(scan::needsJsonEscape(text.view())) << length;
    for (size_t at = 0; at < length; ++at) {
      const char kept = text[at];
      for (char c : changes) {
        text[at] = c;
        ASSERT_EQ(scan::needsJsonEscape(text.view()), escapeByteByByte(text.view()))
            << "byte " << int(static_cast<unsigned char>(c)) << " at " << at << " of " << length;
      }
      text[at] = kept;
    }
  }
}

TEST(ByteScans, HeaderValueCheckFindsWhatAByteLoopFinds) {
  const std::string filler = "a\t\x0b\x0c\x0e!#\x8a\x8d\xa2\xff";
  for (bool quoted : {false, true}) {
    for (size_t length = 0; length <= kLongest; ++length) {
      ExactText value(filled(length, filler));
      ASSERT_TRUE(scan::isPlainHeaderValue(value.view(), quoted)) << length;
      for (size_t at = 0; at < length; ++at) {
        const char kept = value[at];
        for (char c : {'\r', '\n', '"'}) {
          value[at] = c;
          ASSERT_EQ(scan::isPlainHeaderValue(value.view(), quoted),
                    plainByteByByte(value.view(), quoted))
              << "byte " << int(c) << " at " << at << " of " << length << " quoted " << quoted;
        }
        value[at] = kept;
      }
    }
  }
}

// Two texts of their own: the same bytes, one byte changed in any way at any
// position, and every other length of the same beginning.
TEST(ByteScans, NameCompareFindsWhatAByteLoopFinds) {
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789_.ABCDE";
  for (size_t length = 0; length <= kLongest; ++length) {
    const std::string base = filled(length, filler);
    ExactText name(base);
    ExactText key(base);
    ASSERT_TRUE(scan::sameKey(name.view(), key.view())) << length;
    for (size_t at = 0; at < length; ++at) {
      for (unsigned char flip : {0x01, 0x20, 0x80, 0xff}) {
        key[at] = static_cast<char>(base[at] ^ flip);
        ASSERT_EQ(scan::sameKey(name.view(), key.view()), sameByteByByte(name.view(), key.view()))
            << "flip " << int(flip) << " at " << at << " of " << length;
        key[at] = base[at];
      }
    }
    for (size_t other = 0; other <= kLongest; ++other) {
      if (other == length) continue;
      ExactText shorterOrLonger(filled(other, filler));
      ASSERT_FALSE(scan::sameKey(name.view(), shorterOrLonger.view())) << length << " " << other;
      ASSERT_FALSE(scan::sameKey(shorterOrLonger.view(), name.view())) << length << " " << other;
    }
  }
}
