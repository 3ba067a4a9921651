#ifndef PEMBLOR_URLENCODE_H_
#define PEMBLOR_URLENCODE_H_

// Internal URL helpers of the client.

#include <string>

namespace pemblor {
namespace detail {

// Percent-encodes every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~"), so the result is safe as one path segment and as one
// query value.
std::string percent_encode(const std::string& text);

// True when `host` is only a host: a host name, an IPv4 address or an IPv6
// address in brackets. Anything that could add a port, user information, a
// path, a query or a fragment to the URL is refused.
bool is_valid_host(const std::string& host);

}  // namespace detail
}  // namespace pemblor

#endif  // PEMBLOR_URLENCODE_H_
