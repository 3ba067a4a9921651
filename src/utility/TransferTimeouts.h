#ifndef PEMBLOR_TRANSFERTIMEOUTS_H_
#define PEMBLOR_TRANSFERTIMEOUTS_H_

// Internal: the limits that end a transfer which makes no progress, so that a
// peer that never answers or stops sending fails the attempt (which is then
// retried) instead of blocking the caller. A client takes them when it is
// constructed. Tests shorten them; the library never changes them. Not part
// of the installed interface.

#include <chrono>

namespace pemblor {
namespace detail {

struct TransferTimeouts {
  // Connecting, the TLS handshake included.
  std::chrono::seconds connect{30};
  // A transfer slower than 1 byte/s for this long fails.
  std::chrono::seconds stall{120};
};

// The limits that clients constructed from now on use.
TransferTimeouts transfer_timeouts();

// Replaces the limits and returns the ones before.
TransferTimeouts set_transfer_timeouts(TransferTimeouts timeouts);

}  // namespace detail
}  // namespace pemblor

#endif  // PEMBLOR_TRANSFERTIMEOUTS_H_
