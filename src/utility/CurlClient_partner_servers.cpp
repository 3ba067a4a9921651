// Partner servers: list, read, delete (with its wait), update (with its wait
// and client access list check) and create (with its wait and the reuse of a
// server found by name).

#include <set>

#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "model/Access_control_block.h"
#include "model/Address.h"
#include "model/Backup_server_info.h"
#include "model/Partner_server_details.h"
#include "model/Partner_server_intent_input.h"
#include "model/Partner_server_intent_resource.h"
#include "model/Partner_server_list_metadata.h"
#include "model/Partner_server_list_metadata_output.h"
#include "model/Partner_server_metadata.h"

using io::swagger::client::model::Access_control_block;
using io::swagger::client::model::Address;
using io::swagger::client::model::Partner_server_intent_input;
using io::swagger::client::model::Partner_server_intent_response;
using io::swagger::client::model::Partner_server_list_intent_response;
using io::swagger::client::model::Partner_server_list_metadata;
using io::swagger::client::model::Partner_server_metadata;
using pemblor::detail::contains;
using pemblor::detail::json_text;
using pemblor::detail::load_response;
using pemblor::detail::parse_reply;
using pemblor::detail::raise;
using pemblor::detail::state_of;

namespace {

using AccessList = std::vector<std::pair<std::string, std::string>>;
using OptionalAccessList = boost::optional<const AccessList&>;
using AccessBlocks = std::vector<std::shared_ptr<Access_control_block>>;
using AddressGetter = std::string (Address::*)() const;

const std::string kStatusNotFound = "GET_STATUS_NOT_FOUND";
const std::string kCreateFailed = "Failed to create partner server";
const std::string kFoundUpdateFailed = "Partner server found. Failed to update partner server";
const std::string kUpdateFailed = "Failed to update partner server";
const std::string kDeleteFailed = "Failed to delete server";
const std::string kUuidIncorrect = "Specified server_uuid is incorrect";
const std::string kInvalidRequest = "Invalid Request";

constexpr std::chrono::milliseconds kStatePause{1000};
constexpr int kStateMaxReads = 60;
constexpr std::chrono::milliseconds kDeletePause{500};
constexpr int kDeleteMaxReads = 60;
constexpr std::chrono::milliseconds kUpdateFailedPause{500};
constexpr std::chrono::milliseconds kRetryPause{1000};
constexpr int kMaxCreateAttempts = 60;
constexpr int kMaxUpdateCalls = 60;

// Whether every requested address stands at least once among the entries, in
// the field of the list's kind. Entries that are null or have no host
// address match nothing; a repeated entry does no harm.
bool all_listed(const AccessList& requested, const AccessBlocks& entries, AddressGetter field) {
  for (const auto& pair : requested) {
    bool found = false;
    for (const auto& entry : entries) {
      if (!entry || !entry->hostAddressIsSet()) continue;
      auto address = entry->getHostAddress();
      if (address && ((*address).*field)() == pair.first) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether the status of a finished update shows the client access lists it
// was given. When the status reports no backup server info there is nothing
// to compare, and the check passes.
bool access_lists_applied(const std::shared_ptr<Partner_server_intent_response>& latest,
                          const OptionalAccessList& ipv4_acl, const OptionalAccessList& ipv6_acl,
                          const OptionalAccessList& fqdn_acl) {
  if (!ipv4_acl && !ipv6_acl && !fqdn_acl) return true;
  auto status = latest && latest->statusIsSet() ? latest->getStatus() : nullptr;
  auto resources = status ? status->getResources() : nullptr;
  if (!resources || !resources->backupServerInfoIsSet()) return true;
  auto backup_server_info = resources->getBackupServerInfo();
  if (!backup_server_info) return true;
  const AccessBlocks& entries = backup_server_info->getClientAclList();
  return (!ipv4_acl || all_listed(*ipv4_acl, entries, &Address::getIp)) &&
         (!ipv6_acl || all_listed(*ipv6_acl, entries, &Address::getIpv6)) &&
         (!fqdn_acl || all_listed(*fqdn_acl, entries, &Address::getFqdn));
}

// The uuid of the first partner server whose status name is `name`, looking
// through every page of the list; none when no server of that name has a
// uuid. The first request asks for the service's default page; later ones
// start after the entities seen so far. The walk ends at the total of the
// first page, and at a page that brings no server not seen before (a
// service that ignores "offset" answers every request with the same page).
boost::optional<std::string> find_by_name(CurlClient& client, const std::string& name) {
  boost::optional<unsigned int> offset;
  unsigned int seen = 0;
  long long total = 0;  // of the first page
  std::set<std::string> known;
  for (;;) {
    auto page = client.get_partner_server(offset, boost::none);
    const auto& entities = page->getEntities();
    bool brings_new = false;
    for (const auto& entity : entities) {
      auto metadata = entity ? entity->getMetadata() : nullptr;
      std::string uuid = metadata ? metadata->getUuid() : std::string();
      if (!uuid.empty() && known.insert(uuid).second) brings_new = true;
      if (!entity || !entity->statusIsSet()) continue;
      auto status = entity->getStatus();
      if (!status || status->getName() != name) continue;
      // A server without a uuid cannot be updated; a later one of the same
      // name can.
      if (!uuid.empty()) return uuid;
    }
    seen += static_cast<unsigned int>(entities.size());
    if (!offset) {
      auto list_metadata = page->getMetadata();
      if (!list_metadata || !list_metadata->totalMatchesIsSet()) return boost::none;
      total = list_metadata->getTotalMatches();
    }
    if (!brings_new || static_cast<long long>(seen) >= total) return boost::none;
    offset = seen;
  }
}

}  // namespace

std::shared_ptr<Partner_server_list_intent_response> CurlClient::get_partner_server(
    boost::optional<unsigned int> offset, boost::optional<unsigned int> length) {
  std::string url = base_url + "/partner_servers/list";
  PEMBLOR_LOG_INFO("partner_servers called with url: " + url);
  Partner_server_list_metadata request;
  // The model's fields are signed 32-bit: the value is carried bit for bit.
  if (offset) request.setOffset(static_cast<int>(*offset));
  if (length) request.setLength(static_cast<int>(*length));
  std::string body = json_text(request.toJson());
  web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
  auto response = load_response<Partner_server_list_intent_response>(reply);
  PEMBLOR_LOG_INFO("partner_servers response:\n " + json_text(reply));
  return response;
}

std::shared_ptr<Partner_server_intent_response> CurlClient::get_partner_server(std::string uuid) {
  std::string url = base_url + "/partner_servers/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Get partner_servers called with url: " + url);
  web::json::value reply = parse_reply(perform_request(url, "GET"));
  auto response = std::make_shared<Partner_server_intent_response>();
  PEMBLOR_LOG_INFO("Get partner_servers response:\n " + json_text(reply));
  response->fromJson(reply);
  if (!response->statusIsSet()) {
    PEMBLOR_LOG_ERROR("Get partner_servers failed with exception: " + kStatusNotFound);
    raise(PemblorError::PARTNER_SERVER_STATUS_NOT_FOUND, kStatusNotFound);
  }
  return response;
}

bool CurlClient::delete_partner_server(const std::string& uuid, boost::optional<bool> wait) {
  std::string url = base_url + "/partner_servers/" + path_segment(uuid);
  PEMBLOR_LOG_INFO("Delete partner_server called wth url: " + url);
  perform_request(url, "DELETE");
  if (!wait.value_or(false)) return true;

  auto failure = wait_for_read_failure(kDeletePause, kDeleteMaxReads, [&]() {
    auto response = get_partner_server(uuid);
    PEMBLOR_LOG_INFO("get server response: " + json_text(response->toJson()));
    PEMBLOR_LOG_INFO("Waiting for server to get deleted");
  });
  if (!failure) {
    PEMBLOR_LOG_ERROR(kDeleteFailed);
    raise(PemblorError::PARTNER_SERVER_DELETE_TIMED_OUT, kDeleteFailed);
  }
  PEMBLOR_LOG_ERROR("Delete partner_server failed with exception: " + *failure);
  if (contains(*failure, "NOT_FOUND")) {
    PEMBLOR_LOG_INFO("Server successfully deleted");
    return true;
  }
  PEMBLOR_LOG_ERROR(kDeleteFailed);
  raise(PemblorError::PARTNER_SERVER_DELETE_FAILED, kDeleteFailed);
}

bool CurlClient::update_partner_server(
    std::string server_uuid, const std::string& usage_type, const std::string& vendor_name,
    boost::optional<const std::string&> server_type, boost::optional<const std::string&> name,
    boost::optional<const std::string&> description, boost::optional<bool> wait,
    boost::optional<const std::string&> extra_text, OptionalAccessList ipv4_acl,
    OptionalAccessList ipv6_acl, OptionalAccessList fqdn_acl) {
  std::string url = base_url + "/partner_servers/" + path_segment(server_uuid);
  PEMBLOR_LOG_INFO("Update partner_server called with url: " + url);
  PEMBLOR_LOG_INFO("Update partner_server called with values: server_uuid: " + server_uuid +
                   ", server_usage_type: " + usage_type + ", " +
                   ", server_vendor_name: " + vendor_name);

  // The body keeps the current server's version and metadata as read.
  Partner_server_intent_input request;
  try {
    auto current = get_partner_server(server_uuid);
    PEMBLOR_LOG_INFO("Update partner_server response:\n " + json_text(current->toJson()));
    request.setApiVersion(current->getApiVersion());
    request.setMetadata(current->getMetadata());
  } catch (const std::exception& failure) {
    std::string text = failure.what();
    PEMBLOR_LOG_ERROR("Update partner_server failed with exception: " + text);
    const std::string& message = contains(text, "NOT_FOUND") ? kUuidIncorrect : kInvalidRequest;
    PEMBLOR_LOG_ERROR(message);
    raise(PemblorError::PARTNER_SERVER_READ_FAILED, message);
  }
  // An update never carries an address of its own.
  request.setSpec(create_partner_server_spec(usage_type, vendor_name, name, description,
                                             server_type, boost::none, boost::none, extra_text,
                                             ipv4_acl, ipv6_acl, fqdn_acl));

  std::string body = json_text(request.toJson());
  std::string reply_text = set_post_field_and_perform_request(body, url, "PUT");
  web::json::value reply = parse_reply(reply_text);
  PEMBLOR_LOG_INFO("Update partner_server response:\n " + reply_text);
  auto latest = load_response<Partner_server_intent_response>(reply);
  if (!wait.value_or(false)) return true;

  std::string state = wait_for_state(state_of(latest), kStatePause, kStateMaxReads, [&]() {
    latest = get_partner_server(server_uuid);
    PEMBLOR_LOG_INFO("Get server response: " + json_text(latest->toJson()));
    return state_of(latest);
  });
  if (state == pemblor::detail::kStateComplete &&
      access_lists_applied(latest, ipv4_acl, ipv6_acl, fqdn_acl)) {
    return true;
  }

  pause_for(kUpdateFailedPause);
  PEMBLOR_LOG_ERROR(kUpdateFailed);
  raise(PemblorError::PARTNER_SERVER_UPDATE_FAILED, kUpdateFailed);
}

std::string CurlClient::create_partner_server(
    const std::string& server_name, const std::string& usage_type, const std::string& vendor_name,
    const std::string& description, boost::optional<const std::string&> server_type,
    boost::optional<const std::string> ip, boost::optional<const int> port,
    boost::optional<bool> wait, boost::optional<const std::string&> extra_text,
    OptionalAccessList ipv4_acl, OptionalAccessList ipv6_acl, OptionalAccessList fqdn_acl,
    boost::optional<bool> reuse) {
  std::string url = base_url + "/partner_servers";
  PEMBLOR_LOG_INFO("Create partner_server called with url: " + url);
  PEMBLOR_LOG_INFO("Create partner_server called with values: server_name: " + server_name +
                   ", server_usage_type: " + usage_type + ", server_vendor_name: " + vendor_name +
                   ", sever_description: " + description);
  boost::optional<const std::string&> name_given(server_name);
  boost::optional<const std::string&> description_given(description);

  // Updates the server found by name, waiting for each update. Failures the
  // service may get over (an error reply, an update that did not finish)
  // are tried again after a pause; any other failure ends the calls.
  auto update_found = [&](const std::string& uuid) -> std::string {
    for (int call = 0; call < kMaxUpdateCalls; ++call) {
      try {
        update_partner_server(uuid, usage_type, vendor_name, server_type, name_given,
                              description_given, true, extra_text, ipv4_acl, ipv6_acl, fqdn_acl);
        return uuid;
      } catch (const PemblorException& failure) {
        PemblorError code = failure.get_error_code();
        PEMBLOR_LOG_ERROR("Encountered Failure: " + std::string(failure.what()));
        PEMBLOR_LOG_ERROR("Error code: " + std::to_string(static_cast<int>(code)));
        if (code != PemblorError::HTTP_ERROR_REPLY &&
            code != PemblorError::PARTNER_SERVER_UPDATE_FAILED) {
          break;
        }
        PEMBLOR_LOG_INFO("Retrying...");
        pause_for(kRetryPause);
      } catch (const std::exception& failure) {
        PEMBLOR_LOG_ERROR("Unknown Exception: " + std::string(failure.what()));
        break;
      }
    }
    PEMBLOR_LOG_ERROR(kFoundUpdateFailed);
    raise(PemblorError::PARTNER_SERVER_CREATE_FAILED, kFoundUpdateFailed);
  };

  for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
    if (reuse.value_or(false)) {
      auto found = find_by_name(*this, server_name);
      if (found) return update_found(*found);
    }

    auto metadata = std::make_shared<Partner_server_metadata>();
    metadata->setKind("partner_server");
    metadata->setSpecVersion(0);
    Partner_server_intent_input request;
    request.setApiVersion("3.0");
    request.setMetadata(metadata);
    request.setSpec(create_partner_server_spec(usage_type, vendor_name, name_given,
                                               description_given, server_type, ip, port, extra_text,
                                               ipv4_acl, ipv6_acl, fqdn_acl));

    std::string body = json_text(request.toJson());
    web::json::value reply = parse_reply(set_post_field_and_perform_request(body, url, "POST"));
    PEMBLOR_LOG_INFO("Create partner_server response:\n " + json_text(reply));
    auto latest = load_response<Partner_server_intent_response>(reply);

    std::string uuid = latest->getMetadata() ? latest->getMetadata()->getUuid() : std::string();
    // Without a uuid the new server can be neither returned nor waited for.
    if (uuid.empty()) break;
    if (!wait.value_or(false)) return uuid;

    std::string state = wait_for_state(state_of(latest), kStatePause, kStateMaxReads, [&]() {
      latest = get_partner_server(uuid);
      PEMBLOR_LOG_INFO("Get server response: " + json_text(latest->toJson()));
      return state_of(latest);
    });
    if (state == pemblor::detail::kStateComplete) return uuid;

    // The server this attempt made is left in place; with reuse the next
    // attempt may find it by name and update it.
    if (!reuse.value_or(false)) break;
    pause_for(kRetryPause);
  }
  PEMBLOR_LOG_ERROR(kCreateFailed);
  raise(PemblorError::PARTNER_SERVER_CREATE_FAILED, kCreateFailed);
}
