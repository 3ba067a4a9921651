// Stubs of the partner servers operations until their implementation lands;
// the implementation replaces this file.

#include "CurlClient.h"
#include "CurlClientInternal.h"

using namespace io::swagger::client::model;

namespace {
using AccessList = std::vector<std::pair<std::string, std::string>>;

// Every stub below ends here, whatever its return type, because a function marked this way needs
// no return after the call. The exception must leave this function; catching it here and falling
// through would break the promise.
[[noreturn]] void not_implemented() {
  pemblor::detail::raise(PemblorError::NOT_SET, "not implemented");
}
}  // namespace

// Partner servers
std::shared_ptr<Partner_server_list_intent_response> CurlClient::get_partner_server(
    boost::optional<unsigned int>, boost::optional<unsigned int>) {
  not_implemented();
}
std::shared_ptr<Partner_server_intent_response> CurlClient::get_partner_server(std::string) {
  not_implemented();
}
// The exception replaces both possible results, so code after a call to this stub does not run,
// with or without the optional flag.
bool CurlClient::delete_partner_server(const std::string&, boost::optional<bool>) {
  not_implemented();
}
// Three optional texts come in a row, and three optional access lists close the list. Swapped
// neighbours of equal type are not caught by the compiler.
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
std::string CurlClient::create_partner_server(
    const std::string&, const std::string&, const std::string&, const std::string&,
    boost::optional<const std::string&>, boost::optional<const std::string>,
    boost::optional<const int>, boost::optional<bool>, boost::optional<const std::string&>,
    boost::optional<const AccessList&>, boost::optional<const AccessList&>,
    boost::optional<const AccessList&>, boost::optional<bool>) {
  not_implemented();
}
// Not a member of CurlClient, so nothing ties this definition to a class declaration. Changing one
// parameter type would quietly create another overload and leave callers of the declared function
// without a definition at link time.
std::shared_ptr<Partner_server> create_partner_server_spec(
    const std::string&, const std::string&, boost::optional<const std::string&>,
    boost::optional<const std::string&>, boost::optional<const std::string&>,
    boost::optional<const std::string>, boost::optional<const int>,
    boost::optional<const std::string&>, boost::optional<const AccessList&>,
    boost::optional<const AccessList&>, boost::optional<const AccessList&>) {
  not_implemented();
}
