// Operations not written yet. Each raises until its family's file defines it;
// whoever implements an operation deletes its stub here.

#include "CurlClient.h"
#include "CurlClientInternal.h"

using namespace io::swagger::client::model;

namespace {
using AccessList = std::vector<std::pair<std::string, std::string>>;

// The attribute lets stubs with a return type end in this call without a return statement. It is
// also a promise: if raise ever came back, the behaviour would be undefined. The unnamed namespace
// keeps the function local to this translation unit, so other units can define the same name.
[[noreturn]] void not_implemented() {
  // The code passed is NOT_SET, number 1, so a host that compares codes sees no family-specific
  // value and only the text says what happened.
  pemblor::detail::raise(PemblorError::NOT_SET, "not implemented");
}
}  // namespace

// Snapshots
std::shared_ptr<Mount_target_snapshot_list_intent_response> CurlClient::get_mount_target_snapshot(
    boost::optional<unsigned int>, boost::optional<unsigned int>,
    boost::optional<const std::string&>) {
  not_implemented();
}
// Overload for a single snapshot, chosen by its one string argument; the overload above takes
// optional paging numbers and an optional string instead.
std::shared_ptr<Mount_target_snapshot_intent_response> CurlClient::get_mount_target_snapshot(
    std::string) {
  not_implemented();
}
// Raises before any argument is looked at, so no request goes out and the optional flag makes no
// difference.
std::string CurlClient::create_mount_target_snapshot(const std::string&, const std::string&,
                                                     const std::string&, boost::optional<bool>) {
  not_implemented();
}
// Neither true nor false ever comes back; a caller learns the outcome from the exception alone.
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
// Returns its model by value, unlike the shared pointers of the two operations above, and its
// optionals own their strings instead of referring to the caller's.
Mount_target_snapshot_diff_tracking_output CurlClient::get_mount_target_snapshot_diff_page(
    const std::string&, boost::optional<std::string>, boost::optional<std::string>) {
  not_implemented();
}

// Partner servers
std::shared_ptr<Partner_server_list_intent_response> CurlClient::get_partner_server(
    boost::optional<unsigned int>, boost::optional<unsigned int>) {
  not_implemented();
}
std::shared_ptr<Partner_server_intent_response> CurlClient::get_partner_server(std::string) {
  not_implemented();
}
bool CurlClient::delete_partner_server(const std::string&, boost::optional<bool>) {
  not_implemented();
}
// The last three parameters share one type, so exchanging them in a definition or a call compiles
// without complaint; keep their order as declared.
bool CurlClient::update_partner_server(std::string, const std::string&, const std::string&,
                                       boost::optional<const std::string&>,
                                       boost::optional<const std::string&>,
                                       boost::optional<const std::string&>, boost::optional<bool>,
                                       boost::optional<const std::string&>,
                                       boost::optional<const AccessList&>,
                                       boost::optional<const AccessList&>,
                                       boost::optional<const AccessList&>) {
  not_implemented();
}
// The sixth and seventh parameters are optionals held by value while their neighbours hold
// references. A definition must repeat this exactly, or it does not match the declared member.
std::string CurlClient::create_partner_server(
    const std::string&, const std::string&, const std::string&, const std::string&,
    boost::optional<const std::string&>, boost::optional<const std::string>,
    boost::optional<const int>, boost::optional<bool>, boost::optional<const std::string&>,
    boost::optional<const AccessList&>, boost::optional<const AccessList&>,
    boost::optional<const AccessList&>, boost::optional<bool>) {
  not_implemented();
}
// A free function, not a member, so the compiler accepts a changed parameter list as a new
// overload and the mismatch shows only at link time. It has external linkage and the same
// signature as the builder in PartnerServerSpec.cpp, so a program can link only one of the two.
std::shared_ptr<Partner_server> create_partner_server_spec(
    const std::string&, const std::string&, boost::optional<const std::string&>,
    boost::optional<const std::string&>, boost::optional<const std::string&>,
    boost::optional<const std::string>, boost::optional<const int>,
    boost::optional<const std::string&>, boost::optional<const AccessList&>,
    boost::optional<const AccessList&>, boost::optional<const AccessList&>) {
  not_implemented();
}

// Notification policies
std::shared_ptr<Notification_policy_list_intent_response> CurlClient::get_notification_policy(
    boost::optional<unsigned int>, boost::optional<unsigned int>) {
  not_implemented();
}
std::shared_ptr<Notification_policy_intent_response> CurlClient::get_notification_policy(
    std::string) {
  not_implemented();
}
bool CurlClient::delete_notification_policy(const std::string&, boost::optional<bool>) {
  not_implemented();
}
std::string CurlClient::create_notification_policy(
    const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
    const AccessList&, const AccessList&, const std::string&, const std::vector<std::string>&,
    const std::string&, boost::optional<bool>) {
  not_implemented();
}
// The first four lists are plain references and must be passed, while the later texts and the last
// list are optional and can be left out.
bool CurlClient::update_notification_policy(
    std::string, const std::vector<std::string>&, const std::vector<std::string>&,
    const AccessList&, const AccessList&, boost::optional<const std::string&>,
    boost::optional<const std::vector<std::string>&>, boost::optional<const std::string&>,
    boost::optional<const std::string&>, boost::optional<bool>) {
  not_implemented();
}
