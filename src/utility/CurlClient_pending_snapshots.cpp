// Stubs of the snapshots operations until their implementation lands;
// the implementation replaces this file.

#include "CurlClient.h"
#include "CurlClientInternal.h"

using namespace io::swagger::client::model;

namespace {
using AccessList = std::vector<std::pair<std::string, std::string>>;

// Raises with the general code NOT_SET rather than one from the snapshot range starting at 0x100,
// so callers that branch on snapshot codes do not take this for a service failure.
[[noreturn]] void not_implemented() {
  pemblor::detail::raise(PemblorError::NOT_SET, "not implemented");
}
}  // namespace

// Snapshots
std::shared_ptr<Mount_target_snapshot_list_intent_response> CurlClient::get_mount_target_snapshot(
    boost::optional<unsigned int>, boost::optional<unsigned int>,
    boost::optional<const std::string&>) {
  not_implemented();
}
std::shared_ptr<Mount_target_snapshot_intent_response> CurlClient::get_mount_target_snapshot(
    std::string) {
  not_implemented();
}
// A definition of the same member in another linked translation unit, such as
// CurlClient_snapshots.cpp, would be a duplicate symbol; only one of them can be part of a
// program.
std::string CurlClient::create_mount_target_snapshot(const std::string&, const std::string&,
                                                     const std::string&, boost::optional<bool>) {
  not_implemented();
}
bool CurlClient::delete_mount_target_snapshot(const std::string&, boost::optional<bool>) {
  not_implemented();
}

// Snapshot differences
std::shared_ptr<Mount_target_snapshot_diff_output>
CurlClient::create_mount_target_snapshot_incremental_diff(const std::string&, const std::string&,
                                                          boost::optional<const std::string&>,
                                                          boost::optional<const std::string&>) {
  not_implemented();
}
std::shared_ptr<Mount_target_snapshot_diff_output> CurlClient::create_mount_target_snapshot_full_diff(
    const std::string&, boost::optional<const std::string&>) {
  not_implemented();
}
// No page object is built: the helper throws before a return value is needed, so this model type
// needs no default constructor for the stub.
Mount_target_snapshot_diff_tracking_output CurlClient::get_mount_target_snapshot_diff_page(
    const std::string&, boost::optional<std::string>, boost::optional<std::string>) {
  not_implemented();
}
