// A backup application's flow against a file service, step by step: read the
// file server, list its mount targets, read the one to back up. The file
// service is the in-process fake (with its own certificate authority), so the
// program runs anywhere; the client is the real shared library.
//
// Usage: backup_flow [log_dir]   (with a directory, the client logs there)
//
// Each step scripts what the service answers and then calls the client; add
// later steps (snapshots, differences, partner server, notification policy)
// the same way.

#include <cstdlib>
#include <iostream>
#include <string>

#include "CurlClient.h"
#include "FakeFileService.h"

using pemblor::test::FakeFileService;
using pemblor::test::Reply;

namespace {

// What the flow found so far.
struct Flow {
  std::string file_server_uuid;
  std::string mount_target_uuid;
  std::string share_path;
};

void read_file_server(FakeFileService& service, CurlClient& client, Flow& flow) {
  service.reply("GET", FakeFileService::api("/file_servers"),
                Reply::json(200, R"({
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
  service.reply("POST", FakeFileService::api("/mount_targets/list"),
                Reply::json(200, R"({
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

  auto list = client.get_mount_target(0u, 20u);
  std::cout << "Mount targets: " << list->getEntities().size() << " of "
            << list->getMetadata()->getTotalMatches() << "\n";
  for (const auto& entity : list->getEntities()) {
    auto resources = entity->getSpec()->getResources();
    std::cout << "  " << entity->getSpec()->getName() << "  " << resources->getSharePath() << "  [";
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
  flow.share_path = target->getStatus()->getResources()->getSharePath();
  std::cout << "Mount target to back up: " << target->getStatus()->getName() << " ("
            << flow.share_path << ", " << target->getStatus()->getState() << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    FakeFileService service;
    std::string user = "backup-operator";
    std::string password = "example-password";
    std::string host = service.host();
    std::string log_dir = argc > 1 ? argv[1] : "";
    CurlClient client(user, password, host, "", log_dir.empty() ? 0 : 2, log_dir, 10);

    Flow flow;
    read_file_server(service, client, flow);
    list_mount_targets(service, client, flow);
    read_mount_target(service, client, flow);

    std::cout << "Backup flow done: " << service.requests().size() << " requests to "
              << service.baseUrl() << "\n";
    return EXIT_SUCCESS;
  } catch (const PemblorException& e) {
    std::cerr << "backup_flow: " << e.what() << " (code " << static_cast<int>(e.get_error_code())
              << ")\n";
  } catch (const std::exception& e) {
    std::cerr << "backup_flow: " << e.what() << "\n";
  }
  return EXIT_FAILURE;
}
