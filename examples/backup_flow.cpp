// A backup application's flow against a file service, step by step: read the
// file server, list its mount targets and read the one to back up, register
// the backup server as a partner server, ask for notifications of file
// operations on the share and widen them with an update, find the share's
// previous snapshot, take a new one and wait for it, list the files changed
// between the two page by page, delete the previous snapshot, and at the end
// remove the notification policy and the partner server again. The file
// service is the in-process fake (with its own certificate authority), so the
// program runs anywhere; the client is the real shared library.
//
// Usage: backup_flow [log_dir]   (with a folder, the client logs there)
//
// Each step first scripts what the fake service answers, then calls the
// client as an application would, and prints what it got.

#include <boost/optional.hpp>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <pemblor/CurlClient.h>
#include "FakeFileService.h"

using pemblor::test::FakeFileService;
using pemblor::test::Reply;

namespace {

// What the flow found so far.
struct Flow {
  std::string file_server_uuid;
  // Taken from the list of mount targets; the policy, the snapshot list and the new snapshot are
  // all asked for by this uuid.
  std::string mount_target_uuid;
  std::string share_path;
  // The older side of the difference, so it must stay on the service until the changed files are
  // listed.
  std::string previous_snapshot_uuid;
  std::string snapshot_uuid;
  // Named in the notification policy, so it has to be set before the policy is made.
  std::string partner_server_uuid;
  std::string policy_uuid;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The scripted paths are built from these constants, while the client is called with the uuids
// kept in Flow. The two agree because the scripted creation replies carry the same constants.
const char* const kPartnerServer = "9b5e0000-aaaa-4bbb-8ccc-000000000001";
const char* const kPolicy = "0b1c0000-aaaa-4bbb-8ccc-000000000001";

// An intent reply of one entity in the given state; with `resources`, the
// spec and the status both hold them.
std::string intent_reply(const std::string& kind, const std::string& uuid, const std::string& name,
                         const std::string& state, const std::string& resources = "{}") {
  // Texts go in as they are, without JSON escaping, so names must hold no quotes or backslashes,
  // and `resources` must itself be valid JSON. The default gives an empty object in both the spec
  // and the status.
  return R"({"api_version": "3.0", "metadata": {"kind": ")" + kind + R"(", "uuid": ")" + uuid +
         R"("}, "spec": {"name": ")" + name + R"(", "resources": )" + resources +
         R"(}, "status": {"name": ")" + name + R"(", "resources": )" + resources +
         R"(, "state": ")" + state + R"("}})";
}

// The body of the 404 that tells a waiting delete that the entity is gone.
const char* const kNotFound = R"({"message_list": [{"reason": "NOT_FOUND", "message": "gone"}]})";

const char* const kPreviousSnapshot = "5a7e0000-aaaa-4bbb-8ccc-000000000001";
const char* const kNewSnapshot = "5a7e0000-aaaa-4bbb-8ccc-000000000002";
const char* const kDiff = "d1ff0000-aaaa-4bbb-8ccc-000000000001";

// Gets the one file server of the service. Name, version and state are printed from the status,
// not the spec.
void read_file_server(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, R"({
      "api_version": "3.0",
      "metadata": {"kind": "file_server", "uuid": "9a1d4e0c-5b7f-4c2e-8f10-3d2b6a7c9e01"},
      "spec": {"name": "fs-east-01", "resources": {"version": "4.2.1"}},
      "status": {"state": "COMPLETE", "name": "fs-east-01", "resources": {"version": "4.2.1"}}
    })"));

  auto response = client.get_file_server();
  flow.file_server_uuid = response->getMetadata()->getUuid();
  std::cout << "File server " << response->getStatus()->getName() << " (version "
            << response->getStatus()->getResources()->getVersion() << ", "
            << response->getStatus()->getState() << ")\n";
}

void list_mount_targets(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("POST", FakeFileService::api("/mount_targets/list"), Reply::json(200, R"({
      "api_version": "3.0",
      "metadata": {"kind": "mount_target", "offset": 0, "length": 20, "total_matches": 2},
      "entities": [
        {"metadata": {"kind": "mount_target", "uuid": "c0ffee00-1111-4aaa-9bbb-000000000001"},
         "spec": {"name": "home", "resources": {"share_path": "/home", "share_type": "GENERAL",
                  "protocol_type_list": ["SMB"]}}},
        {"metadata": {"kind": "mount_target", "uuid": "c0ffee00-2222-4aaa-9bbb-000000000002"},
         "spec": {"name": "projects", "resources": {"share_path": "/projects",
                  "share_type": "GENERAL", "protocol_type_list": ["NFS", "SMB"]}}}
      ]
    })"));

  // Offset 0 and length 20, as the scripted metadata echoes them. Both matches fit on this page,
  // so no second request is needed.
  auto list = client.get_mount_target(0u, 20u);
  std::cout << "Mount targets: " << list->getEntities().size() << " of "
            << list->getMetadata()->getTotalMatches() << "\n";
  // Only the spec and the metadata are read here, because the scripted entities have no status.
  for (const auto& entity : list->getEntities()) {
    auto resources = entity->getSpec()->getResources();
    std::cout << "  " << entity->getSpec()->getName() << "  " << resources->getSharePath() << "  [";
    // Empty before the first protocol and a comma after it, so NFS and SMB print as [NFS, SMB]
    // with no trailing comma.
    const char* separator = "";
    for (const auto& protocol : resources->getProtocolTypeList()) {
      std::cout << separator << protocol;
      separator = ", ";
    }
    std::cout << "]\n";
  }
  // The flow backs up the last share of the page.
  flow.mount_target_uuid = list->getEntities().back()->getMetadata()->getUuid();
}

// Needs the uuid that list_mount_targets left in the flow: it is part of both the scripted path
// and the client's request. With the scripted list that is the "projects" share.
void read_mount_target(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("GET", FakeFileService::api("/mount_targets/" + flow.mount_target_uuid),
                Reply::json(200, R"({
      "api_version": "3.0",
      "metadata": {"kind": "mount_target", "uuid": "c0ffee00-2222-4aaa-9bbb-000000000002"},
      "spec": {"name": "projects", "resources": {"share_path": "/projects"}},
      "status": {"state": "COMPLETE", "name": "projects",
                 "resources": {"share_path": "/projects", "share_type": "GENERAL",
                               "protocol_type_list": ["NFS", "SMB"]}}
    })"));

  auto target = client.get_mount_target(flow.mount_target_uuid);
  // Taken from the status, which describes the share as it is on the service; the spec holds what
  // was asked for.
  flow.share_path = target->getStatus()->getResources()->getSharePath();
  std::cout << "Mount target to back up: " << target->getStatus()->getName() << " ("
            << flow.share_path << ", " << target->getStatus()->getState() << ")\n";
}

// One client call uses three scripted replies: the list finds no server of the name, the POST
// accepts a new one as PENDING, and the GET reports it COMPLETE, which ends the wait that the last
// argument asks for.
void register_partner_server(FakeFileService& service, CurlClient& client, Flow& flow) {
  // No server of that name exists yet, so a new one is made.
  service.reply("POST", FakeFileService::api("/partner_servers/list"),
                Reply::json(200, R"({"api_version": "3.0", "entities": [],
                                     "metadata": {"kind": "partner_server", "total_matches": 0}})"));
  service.reply(
      "POST", FakeFileService::api("/partner_servers"),
      Reply::json(202, intent_reply("partner_server", kPartnerServer, "backup-east", "PENDING")));
  // The path starts from a std::string because two character pointers cannot be joined with +.
  service.reply(
      "GET", FakeFileService::api(std::string("/partner_servers/") + kPartnerServer),
      Reply::json(200, intent_reply("partner_server", kPartnerServer, "backup-east", "COMPLETE")));

  const std::string server_type = "NAS";
  // Each pair is a client address and the access it gets.
  const Pairs ipv4_access = {{"10.20.0.5", "READ_WRITE"}};
  flow.partner_server_uuid = client.create_partner_server(
      "backup-east", "BACKUP", "ExampleVendor", "nightly backup server", server_type,
      std::string("10.20.0.5"), 9000, true, boost::none, ipv4_access, boost::none, boost::none,
      true);
  std::cout << "Partner server registered: " << flow.partner_server_uuid << "\n";
}

// Creates the policy and then updates it under the same uuid. It must run after the mount target
// and the partner server are known, since the policy refers to both.
void ask_for_notifications(FakeFileService& service, CurlClient& client, Flow& flow) {
  // Fixed text apart from the two uuids: the reply names SMB and FILE_CREATE whatever lists the
  // client sends below.
  const std::string spec = R"({"all_mount_targets": false, "file_extension_list_mode": "INCLUSION",
      "mount_target_reference_list": [{"kind": "mount_target", "uuid": ")" +
                           flow.mount_target_uuid + R"("}],
      "partner_server_reference_list": [{"kind": "partner_server", "uuid": ")" +
                           flow.partner_server_uuid + R"("}],
      "protocol_type_list": ["SMB"], "file_operation_list": ["FILE_CREATE"]})";
  // The POST already answers COMPLETE, so the creation has nothing to wait for and the two
  // scripted GET replies are left for the update.
  const std::string done =
      intent_reply("notification_policy", kPolicy, "backup-changes", "COMPLETE", spec);
  service.reply("POST", FakeFileService::api("/notification_policies"), Reply::json(202, done));
  // Read by the update (twice: its current policy, then its wait), then gone.
  service.reply("GET", FakeFileService::api(std::string("/notification_policies/") + kPolicy),
                Reply::json(200, done).times(2));
  // Queued behind the two 200 replies for the same path, and left over when this step ends. The
  // delete in clean_up reads it while it waits, which is why clean_up scripts no GET for the
  // policy.
  service.reply("GET", FakeFileService::api(std::string("/notification_policies/") + kPolicy),
                Reply::json(404, kNotFound));
  // PENDING makes the update wait; its next GET then finds the policy COMPLETE.
  service.reply("PUT", FakeFileService::api(std::string("/notification_policies/") + kPolicy),
                Reply::json(202, intent_reply("notification_policy", kPolicy, "backup-changes",
                                              "PENDING", spec)));

  // Each pair is a reference, the kind first and the uuid second.
  const Pairs shares = {{"mount_target", flow.mount_target_uuid}};
  const Pairs partners = {{"partner_server", flow.partner_server_uuid}};
  flow.policy_uuid = client.create_notification_policy(
      "backup-changes", {"SMB"}, {"FILE_CREATE", "FILE_WRITE"}, shares, partners, "INCLUSION",
      {".docx"}, "changes for the backup server", true);
  const std::vector<std::string> extensions = {".docx", ".xlsx"};
  // Widens the policy made above: NFS joins SMB, FILE_DELETE joins the operations and .xlsx joins
  // .docx.
  client.update_notification_policy(flow.policy_uuid, {"SMB", "NFS"},
                                    {"FILE_CREATE", "FILE_WRITE", "FILE_DELETE"}, shares, partners,
                                    boost::none, extensions, boost::none, boost::none, true);
  std::cout << "Notification policy set up: " << flow.policy_uuid << "\n";
}

// Removes the policy before the partner server, because the policy still refers to that server. It
// relies on the 404 that ask_for_notifications queued for the policy's path.
void clean_up(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("DELETE", FakeFileService::api(std::string("/notification_policies/") + kPolicy),
                Reply::json(202, "{}"));
  client.delete_notification_policy(flow.policy_uuid, true);
  std::cout << "Notification policy removed\n";

  const std::string server = std::string("/partner_servers/") + kPartnerServer;
  service.reply("DELETE", FakeFileService::api(server), Reply::json(202, "{}"));
  // The COMPLETE reply scripted for this path at registration was used up by the wait there, so
  // the delete's wait now gets the 404.
  service.reply("GET", FakeFileService::api(server), Reply::json(404, kNotFound));
  client.delete_partner_server(flow.partner_server_uuid, true);
  std::cout << "Partner server removed\n";
}

// Asks for the snapshots of the chosen mount target only and keeps the first one as the base of
// the difference.
void find_previous_snapshot(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("POST", FakeFileService::api("/mount_target_snapshots/list"),
                Reply::json(200, std::string(R"({
      "api_version": "3.0",
      "metadata": {"kind": "mount_target_snapshot", "total_matches": 1},
      "entities": [{"metadata": {"kind": "mount_target_snapshot", "uuid": ")") +
                                     kPreviousSnapshot + R"("},
                    "spec": {"name": "backup-1", "resources": {"mount_target_uuid": "mt"}}}]
    })"));

  auto list = client.get_mount_target_snapshot(0u, 20u, flow.mount_target_uuid);
  // front() needs at least one entity, which the scripted page has; a share without an earlier
  // snapshot would need its own path here.
  flow.previous_snapshot_uuid = list->getEntities().front()->getMetadata()->getUuid();
  std::cout << "Previous snapshot: " << list->getEntities().front()->getSpec()->getName() << "\n";
}

void take_snapshot(FakeFileService& service, CurlClient& client, Flow& flow) {
  // A template for three replies that differ only in their state. The search for STATE is
  // case-sensitive, so it passes over the "state" key and finds the value.
  const std::string reply = std::string(R"({"api_version": "3.0",
      "metadata": {"kind": "mount_target_snapshot", "uuid": ")") +
                            kNewSnapshot + R"("},
      "status": {"state": "STATE", "name": "backup-2", "resources": {"mount_target_uuid": "mt"}}})";
  auto with_state = [&reply](const std::string& state) {
    // Works on a copy, so the template still holds STATE for the next call.
    std::string text = reply;
    return text.replace(text.find("STATE"), 5, state);
  };
  // Replies for one method and path are given in the order they are scripted. The client sees
  // PENDING from the POST, PENDING from the first GET and COMPLETE from the second, so the order
  // of these calls matters.
  service.reply("POST", FakeFileService::api("/mount_target_snapshots"),
                Reply::json(202, with_state("PENDING")));
  // The service finishes the snapshot on the second re-read.
  service.reply("GET", FakeFileService::api(std::string("/mount_target_snapshots/") + kNewSnapshot),
                Reply::json(200, with_state("PENDING")));
  service.reply("GET", FakeFileService::api(std::string("/mount_target_snapshots/") + kNewSnapshot),
                Reply::json(200, with_state("COMPLETE")));

  // The last argument makes the call wait until the snapshot is complete, so that the difference
  // can be asked for right after it.
  flow.snapshot_uuid = client.create_mount_target_snapshot(flow.mount_target_uuid, "backup-2",
                                                           "nightly backup", true);
  std::cout << "Snapshot taken: " << flow.snapshot_uuid << "\n";
}

// Asks for a difference between the two snapshots, then reads its pages by the uuid that the
// service returned, passing the token of one page to the request for the next.
void list_changed_files(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("POST", FakeFileService::api("/mount_target_snapshot_diffs"),
                Reply::json(201, std::string(R"({"api_version": "3.0", "uuid_list": [")") + kDiff +
                                     R"("]})"));
  const std::string page_path = std::string("/mount_target_snapshot_diffs/") + kDiff;
  // The first page has a token and no last-page flag. The token holds a plus, a slash and a space,
  // which need escaping in a URL. The first size is 5 * 2^30 bytes, too large for 32 bits, and the
  // deleted file has no size at all.
  service.reply("GET", FakeFileService::api(page_path), Reply::json(200, R"({
      "next_page_token": "page+2/of 2",
      "object_list": [
        {"path": "/projects/plan.txt", "operation_type": "MODIFIED", "size": 5368709120},
        {"path": "/projects/old.txt", "operation_type": "DELETED"}]})"));
  service.reply("GET", FakeFileService::api(page_path), Reply::json(200, R"({
      "is_last_page": true,
      "object_list": [{"path": "/projects/new.txt", "operation_type": "CREATED", "size": 12}]})"));

  // The older snapshot goes first and the newer second.
  auto diff = client.create_mount_target_snapshot_incremental_diff(
      flow.previous_snapshot_uuid, flow.snapshot_uuid, boost::none, boost::none);
  // at() throws on an empty list, and main then reports the error instead of the flow reading past
  // the end.
  const std::string diff_uuid = diff->getUuidList().at(0);
  // Unset for the first request, which therefore starts at the first page.
  boost::optional<std::string> token;
  int pages = 0;
  for (;;) {
    auto page = client.get_mount_target_snapshot_diff_page(diff_uuid, token, std::string("500"));
    ++pages;
    for (const auto& file : page.getObjectList()) {
      // The list holds pointers, and a null entry is passed over.
      if (!file) continue;
      std::cout << "  " << file->getOperationType() << "  " << file->getPath();
      // Tells a missing size from a size of zero, so a deleted file prints without a byte count.
      if (file->sizeIsSet()) std::cout << "  (" << file->getSize() << " bytes)";
      std::cout << "\n";
    }
    // Ends on a page flagged as last, or on one without a token, as there is then nothing to ask
    // for next. Here page 1 has no flag but a token, so the loop goes on; page 2 is flagged, so it
    // stops with `pages` at 2.
    if ((page.isLastPageIsSet() && page.isIsLastPage()) || !page.nextPageTokenIsSet()) break;
    token = page.getNextPageToken();
  }
  std::cout << "Changed files listed in " << pages << " pages\n";
}

// Runs only after the changed files are listed, since the difference is taken against this
// snapshot. The next backup would then start from the new one.
void drop_previous_snapshot(FakeFileService& service, CurlClient& client, Flow& flow) {
  const std::string path = std::string("/mount_target_snapshots/") + flow.previous_snapshot_uuid;
  service.reply("DELETE", FakeFileService::api(path), Reply::json(202, "{}"));
  // The wait after the delete ends when a GET of the snapshot answers 404.
  service.reply(
      "GET", FakeFileService::api(path),
      Reply::json(404, R"({"message_list": [{"reason": "NOT_FOUND", "message": "gone"}]})"));

  client.delete_mount_target_snapshot(flow.previous_snapshot_uuid, true);
  std::cout << "Previous snapshot deleted\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Declared before the client, so it is destroyed after it and the service outlives every
    // request the client makes.
    FakeFileService service;
    std::string user = "backup-operator";
    std::string password = "example-password";
    std::string host = service.host();
    std::string log_dir = argc > 1 ? argv[1] : "";
    // Without a folder the log level is 0 and the folder empty; with one, the level is 2.
    CurlClient client(user, password, host, "", log_dir.empty() ? 0 : 2, log_dir, 10);

    Flow flow;
    // The order is fixed: steps use uuids that earlier ones stored in `flow`, and scripted replies
    // are used up as they go. An exception in any step skips the rest, clean_up included.
    read_file_server(service, client, flow);
    list_mount_targets(service, client, flow);
    read_mount_target(service, client, flow);
    register_partner_server(service, client, flow);
    ask_for_notifications(service, client, flow);
    find_previous_snapshot(service, client, flow);
    take_snapshot(service, client, flow);
    list_changed_files(service, client, flow);
    drop_previous_snapshot(service, client, flow);
    clean_up(service, client, flow);

    std::cout << "Backup flow done: " << service.requests().size() << " requests to "
              << service.baseUrl() << "\n";
    return EXIT_SUCCESS;
  } catch (const PemblorException& e) {
    // Handled apart from other exceptions so that the client's error code is printed as a number
    // beside the text.
    std::cerr << "backup_flow: " << e.what() << " (code " << static_cast<int>(e.get_error_code())
              << ")\n";
  } catch (const std::exception& e) {
    std::cerr << "backup_flow: " << e.what() << "\n";
  }
  // Reached only from the handlers, as a finished flow returns from inside the try block.
  return EXIT_FAILURE;
}
