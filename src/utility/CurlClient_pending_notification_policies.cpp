// Stubs of the notification policies operations until their implementation lands;
// the implementation replaces this file.

#include "CurlClient.h"
#include "CurlClientInternal.h"

using namespace io::swagger::client::model;

namespace {
using AccessList = std::vector<std::pair<std::string, std::string>>;

// Internal linkage keeps this helper from clashing with the same name in other translation units.
// Since it never returns, the stubs below need no return value.
[[noreturn]] void not_implemented() {
  pemblor::detail::raise(PemblorError::NOT_SET, "not implemented");
}
}  // namespace

// Notification policies
std::shared_ptr<Notification_policy_list_intent_response> CurlClient::get_notification_policy(
    boost::optional<unsigned int>, boost::optional<unsigned int>) {
  not_implemented();
}
// Takes the uuid by value and discards it; the call raises even for an empty string.
std::shared_ptr<Notification_policy_intent_response> CurlClient::get_notification_policy(
    std::string) {
  not_implemented();
}
bool CurlClient::delete_notification_policy(const std::string&, boost::optional<bool>) {
  not_implemented();
}
// Here the texts after the lists are required references, whereas the update below takes them as
// optionals. The two parameter lists are therefore not interchangeable, though both begin with a
// string and two string lists.
std::string CurlClient::create_notification_policy(
    const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
    const AccessList&, const AccessList&, const std::string&, const std::vector<std::string>&,
    const std::string&, boost::optional<bool>) {
  not_implemented();
}
bool CurlClient::update_notification_policy(
    std::string, const std::vector<std::string>&, const std::vector<std::string>&,
    const AccessList&, const AccessList&, boost::optional<const std::string&>,
    boost::optional<const std::vector<std::string>&>, boost::optional<const std::string&>,
    boost::optional<const std::string&>, boost::optional<bool>) {
  not_implemented();
}
