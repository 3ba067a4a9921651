// The partner server spec builder: plain arguments to the spec record that
// creation and update send.

#include "CurlClient.h"
#include "model/Access_control_block.h"
#include "model/Address.h"
#include "model/Backup_server_info.h"
#include "model/Partner_server_resources.h"
#include "model/Server_info.h"

using io::swagger::client::model::Access_control_block;
using io::swagger::client::model::Address;
using io::swagger::client::model::Backup_server_info;
using io::swagger::client::model::Partner_server;
using io::swagger::client::model::Partner_server_resources;
using io::swagger::client::model::Server_info;

namespace {

using AccessList = std::vector<std::pair<std::string, std::string>>;
using AddressSetter = void (Address::*)(std::string);

// Appends one block per (address, access type) pair; `set_field` puts the
// address in the field of the list's kind. An empty access type is left out.
void append_blocks(std::vector<std::shared_ptr<Access_control_block>>& blocks,
                   const boost::optional<const AccessList&>& pairs, AddressSetter set_field) {
  // An absent list and an empty one both add nothing here; the caller tells them apart.
  if (!pairs) return;
  for (const auto& pair : *pairs) {
    // Each pair gets its own address object, so blocks never share one. The member pointer lets
    // the same loop fill the IPv4, IPv6 or FQDN field.
    auto address = std::make_shared<Address>();
    ((*address).*set_field)(pair.first);
    auto block = std::make_shared<Access_control_block>();
    block->setHostAddress(address);
    if (!pair.second.empty()) block->setAccessType(pair.second);
    blocks.push_back(std::move(block));
  }
}

}  // namespace

// Setters run only for optionals that are given, so an absent name stays unset while an empty one
// is set as "".
std::shared_ptr<Partner_server> create_partner_server_spec(
    const std::string& usage_type, const std::string& vendor_name,
    boost::optional<const std::string&> name, boost::optional<const std::string&> description,
    boost::optional<const std::string&> server_type, boost::optional<const std::string> ip,
    boost::optional<const int> port, boost::optional<const std::string&> /*extra_text*/,
    boost::optional<const AccessList&> ipv4_acl, boost::optional<const AccessList&> ipv6_acl,
    boost::optional<const AccessList&> fqdn_acl) {
  auto spec = std::make_shared<Partner_server>();
  if (name) spec->setName(*name);
  if (description) spec->setDescription(*description);

  auto resources = std::make_shared<Partner_server_resources>();
  resources->setUsageType(usage_type);
  resources->setVendorName(vendor_name);

  // Nested records exist only when they have content. With just port 514 given, the server info
  // holds an address with that port, and neither the ip nor the server type is set.
  if (server_type || ip || port) {
    auto server_info = std::make_shared<Server_info>();
    if (server_type) server_info->setServerType(*server_type);
    if (ip || port) {
      auto address = std::make_shared<Address>();
      if (ip) address->setIp(*ip);
      if (port) address->setPort(*port);
      server_info->setAddress(address);
    }
    resources->setServerInfo(server_info);
  }

  // One given list is enough to create the record. Two IPv4 pairs and one FQDN pair give three
  // blocks, IPv4 first; a single empty list gives an empty block list; with all three absent the
  // backup server info stays unset.
  if (ipv4_acl || ipv6_acl || fqdn_acl) {
    std::vector<std::shared_ptr<Access_control_block>> blocks;
    append_blocks(blocks, ipv4_acl, &Address::setIp);
    append_blocks(blocks, ipv6_acl, &Address::setIpv6);
    append_blocks(blocks, fqdn_acl, &Address::setFqdn);
    auto backup_server_info = std::make_shared<Backup_server_info>();
    // Through the setter, so the list counts as given even when empty.
    backup_server_info->setClientAclList(std::move(blocks));
    resources->setBackupServerInfo(backup_server_info);
  }

  // Resources are attached in every case, since usage type and vendor name are required arguments.
  spec->setResources(resources);
  return spec;
}
