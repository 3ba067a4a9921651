/*
 * Checks and encodes text byte by byte with an ASCII-only character test, so the result does not
 * depend on the locale.
 */
#include "UrlEncode.h"

#include <arpa/inet.h>

namespace pemblor {
namespace detail {
namespace {

bool is_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_unreserved(unsigned char c) {
  return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a UTF-8 byte such as 0xC3 in a signed char would be negative and index
  // before the start of the table.
  for (unsigned char c : text) {
    if (is_unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: "/" is 0x2F, so hex[2] and hex[15] give "%2F".
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

bool is_valid_host(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // Turns away "[" and "[]" before the length size() - 2 is computed, which would wrap for a
    // single character.
    if (host.size() < 3 || host.back() != ']') return false;
    std::string inner = host.substr(1, host.size() - 2);
    unsigned char buffer[16];
    return inet_pton(AF_INET6, inner.c_str(), buffer) == 1;
  }
  // Host names (internationalised ones arrive as UTF-8 bytes) and IPv4
  // addresses. A ":" outside brackets would smuggle in a port.
  for (unsigned char c : host) {
    bool allowed = is_alnum(c) || c == '-' || c == '.' || c == '_' || c >= 0x80;
    if (!allowed) return false;
  }
  return true;
}

}  // namespace detail
}  // namespace pemblor
