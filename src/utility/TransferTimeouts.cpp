/*
 * Keeps one process-wide pair of limits behind a mutex; both functions copy the whole struct under
 * the lock, so a reader never sees half an update.
 */
#include "TransferTimeouts.h"

#include <mutex>

namespace pemblor {
namespace detail {
namespace {

std::mutex mutex;
TransferTimeouts current;

}  // namespace

TransferTimeouts transfer_timeouts() {
  std::lock_guard<std::mutex> lock(mutex);
  return current;
}

TransferTimeouts set_transfer_timeouts(TransferTimeouts timeouts) {
  std::lock_guard<std::mutex> lock(mutex);
  TransferTimeouts before = current;
  current = timeouts;
  return before;
}

}  // namespace detail
}  // namespace pemblor
