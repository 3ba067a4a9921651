// Partner server, notification policy, permission and role models: realistic
// replies read and written back, the presence of every record's fields, the
// required lists of the notification policy details and the two role
// resources classes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Access_control_block.h"
#include "model/Address.h"
#include "model/Backup_server_info.h"
#include "model/File_extension.h"
#include "model/MultipartFormData.h"
#include "model/Notification_policy.h"
#include "model/Notification_policy_def_status.h"
#include "model/Notification_policy_details.h"
#include "model/Notification_policy_intent_input.h"
#include "model/Notification_policy_intent_response.h"
#include "model/Notification_policy_list_intent_response.h"
#include "model/Partner_server.h"
#include "model/Partner_server_def_status.h"
#include "model/Partner_server_details.h"
#include "model/Partner_server_intent_resource.h"
#include "model/Partner_server_intent_response.h"
#include "model/Partner_server_list_intent_response.h"
#include "model/Partner_server_resources.h"
#include "model/Permission.h"
#include "model/Permission_def_status.h"
#include "model/Permission_resources.h"
#include "model/Role.h"
#include "model/Role_Resources.h"
#include "model/Role_Resources_1.h"
#include "model/Role_def_status.h"
#include "model/Role_intent_resource.h"
#include "model/Role_intent_response.h"
#include "model/Server_info.h"
#include "model/The_fields_that_can_be_allowed_or_disallowed_during_an_operation.h"
#include "model/User.h"

#include "ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::parse;
using pemblor::test::partText;

namespace {

// Reads `text` into a fresh T and returns it with the text it writes back.
template <class T>
std::shared_ptr<T> readBack(const std::string& text, std::string& written) {
  // The returned text comes from the model, not from `value`: fromJson may add missing required
  // keys to the value it is given, so serializing `value` would hide a field the model had lost.
  auto model = std::make_shared<T>();
  auto value = parse(text);
  model->fromJson(value);
  written = model->toJson().serialize();
  return model;
}

// Serializes a T that has read nothing and had no setter called, so the result shows what toJson
// writes without any flag set. As a function without parameters, freshJson<Address> fits straight
// into the std::function of the table below.
template <class T>
std::string freshJson() {
  return T().toJson().serialize();
}

}  // namespace

// Required and optional fields of every record with a departure or a nested
// record of its own, as a fresh instance writes them.
TEST(PartnerNotificationRoleModels, FreshInstancesWriteExactlyTheirRequiredMembers) {
  struct Case {
    const char* name;
    std::function<std::string()> write;
    const char* expected;
  };
  // The placeholder tells the kind of a required field: null for a nested record, an empty string
  // for text, [] for a list. Server_info gives {"address":null,"server_type":""} because both are
  // required, while its health status stays out until set. A record with optional fields alone
  // gives {}. Moving a field between required and optional has to be matched in its row here.
  const std::vector<Case> cases = {
      {"Address", freshJson<Address>, "{}"},
      {"Access_control_block", freshJson<Access_control_block>, "{}"},
      {"Backup_server_info", freshJson<Backup_server_info>, "{}"},
      {"Server_info", freshJson<Server_info>, R"({"address":null,"server_type":""})"},
      {"Partner_server", freshJson<Partner_server>, R"({"resources":null})"},
      {"Partner_server_resources", freshJson<Partner_server_resources>,
       R"({"usage_type":"","vendor_name":""})"},
      {"Partner_server_details", freshJson<Partner_server_details>, "{}"},
      {"Partner_server_def_status", freshJson<Partner_server_def_status>,
       R"({"name":"","resources":null})"},
      {"File_extension", freshJson<File_extension>, R"({"file_type":""})"},
      {"User", freshJson<User>, "{}"},
      {"Notification_policy_details", freshJson<Notification_policy_details>,
       R"({"file_operation_list":[],"partner_server_reference_list":[],"protocol_type_list":[]})"},
      {"Notification_policy", freshJson<Notification_policy>, R"({"resources":null})"},
      {"Notification_policy_def_status", freshJson<Notification_policy_def_status>,
       R"({"name":""})"},
      {"Notification_policy_intent_input", freshJson<Notification_policy_intent_input>,
       R"({"api_version":"","metadata":null,"spec":null})"},
      {"Permission", freshJson<Permission>, R"({"name":"","resources":null})"},
      {"Permission_resources", freshJson<Permission_resources>, R"({"kind":"","operation":""})"},
      {"Permission_def_status", freshJson<Permission_def_status>,
       R"({"name":"","resources":null})"},
      {"The_fields_that_can_be_allowed_or_disallowed_during_an_operation",
       freshJson<The_fields_that_can_be_allowed_or_disallowed_during_an_operation>,
       R"({"field_mode":"","field_name_list":[]})"},
      {"Role", freshJson<Role>, R"({"name":"","resources":null})"},
      {"Role_Resources", freshJson<Role_Resources>, "{}"},
      {"Role_Resources_1", freshJson<Role_Resources_1>, "{}"},
      {"Role_def_status", freshJson<Role_def_status>, R"({"name":"","resources":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.write(), c.expected) << c.name;
  }
}

TEST(PartnerServerModels, ReplyWithServerInfoAddressAndAccessListReadsAndWritesBack) {
  // Members are sorted and without blanks, since the text is compared character by character with
  // what the model writes. Spec and status differ, with three access entries and port 8443 against
  // one entry and port 443, so values read into the wrong side would show.
  const std::string reply =
      R"({"api_version":"3.0",)"
      R"("metadata":{"creation_time":"2026-03-01T10:00:00Z","kind":"partner_server","name":"vault-1",)"
      R"("spec_version":2,"uuid":"7c1e2a40-0001-4b6e-9d55-3c2f9a1b0c11"},)"
      R"("spec":{"description":"nightly copies","name":"vault-1","resources":{)"
      R"("backup_server_info":{"client_acl_list":[)"
      R"({"access_type":"READ_WRITE","host_address":{"ip":"10.20.0.7"}},)"
      R"({"host_address":{"ipv6":"fd00::17"}},)"
      R"({"access_type":"READ_ONLY","host_address":{"fqdn":"media.backup.example"}}]},)"
      R"("server_info":{"address":{"ip":"10.20.0.5","port":8443},"health_status":"HEALTHY",)"
      R"("partner_custom_properties":"{\"pool\":\"gold\"}","server_type":"BACKUP"},)"
      R"("usage_type":"BACKUP","vendor_name":"Vaultline"}},)"
      R"("status":{"message_list":[{"message":"registered","reason":"OK"}],"name":"vault-1",)"
      R"("resources":{"backup_server_info":{"client_acl_list":[)"
      R"({"access_type":"READ_WRITE","host_address":{"ip":"10.20.0.7"}}]},)"
      R"("server_info":{"address":{"fqdn":"vault-1.example","port":443},"server_type":"BACKUP"},)"
      R"("vendor_name":"Vaultline"},"state":"COMPLETE"}})";
  std::string written;
  auto response = readBack<Partner_server_intent_response>(reply, written);
  EXPECT_EQ(written, reply);

  // The status is optional in the reply, so its flag is asserted before the pointer is followed;
  // after a failed EXPECT the test would go on and dereference null.
  ASSERT_TRUE(response->statusIsSet());
  auto status = response->getStatus();
  EXPECT_EQ(status->getState(), "COMPLETE");
  auto details = status->getResources();
  // usage_type is missing from the status text while vendor_name is there. The round trip above
  // depends on this difference, as an unset usage type must not be written.
  EXPECT_FALSE(details->usageTypeIsSet());
  EXPECT_TRUE(details->vendorNameIsSet());
  ASSERT_TRUE(details->backupServerInfoIsSet());
  // Reading fills the list without raising its flag: it is false here although one entry was read.
  // Code that wants to know whether entries arrived has to look at the list itself.
  EXPECT_FALSE(details->getBackupServerInfo()->clientAclListIsSet());
  ASSERT_EQ(details->getBackupServerInfo()->getClientAclList().size(), 1u);

  auto resources = response->getSpec()->getResources();
  // The getter returns a reference to the list inside the record, so `acl` is valid as long as
  // `resources` keeps the owning objects alive. The size is asserted first because operator[] on a
  // vector checks nothing.
  auto& acl = resources->getBackupServerInfo()->getClientAclList();
  ASSERT_EQ(acl.size(), 3u);
  EXPECT_EQ(acl[0]->getHostAddress()->getIp(), "10.20.0.7");
  EXPECT_FALSE(acl[1]->accessTypeIsSet());
  EXPECT_EQ(acl[1]->getHostAddress()->getIpv6(), "fd00::17");
  EXPECT_EQ(acl[2]->getHostAddress()->getFqdn(), "media.backup.example");
  auto address = resources->getServerInfo()->getAddress();
  EXPECT_EQ(address->getPort(), 8443);
  EXPECT_FALSE(address->fqdnIsSet());
  EXPECT_EQ(response->getMetadata()->getUuid(), "7c1e2a40-0001-4b6e-9d55-3c2f9a1b0c11");
}

TEST(PartnerServerModels, ListReplyEntitiesKeepNullsAndOptionalApiVersion) {
  const std::string reply =
      R"({"api_version":"3.0","entities":[null,)"
      R"({"metadata":{"kind":"partner_server","uuid":"p-2"},)"
      R"("status":{"name":"vault-2","resources":{"usage_type":"BACKUP"},"state":"PENDING"}}],)"
      R"("metadata":{"kind":"partner_server","length":20,"offset":0,"total_matches":2}})";
  std::string written;
  auto list = readBack<Partner_server_list_intent_response>(reply, written);
  EXPECT_EQ(written, reply);
  auto& entities = list->getEntities();
  ASSERT_EQ(entities.size(), 2u);
  // A null element becomes an empty pointer and keeps its index, so code that walks the entities
  // has to test each one before use. Dropping it would shift vault-2 to index 0 and change the
  // written text.
  EXPECT_FALSE(entities[0]);
  EXPECT_FALSE(entities[1]->apiVersionIsSet());
  EXPECT_EQ(entities[1]->getStatus()->getResources()->getUsageType(), "BACKUP");
  EXPECT_FALSE(list->entitiesIsSet());
}

// Spec and status sides hold twins that differ only in the presence of the
// usage type and the vendor name.
TEST(PartnerServerModels, ResourcesRequireUsageTypeAndVendorNameWhileDetailsDoNot) {
  auto specSide = parse(R"({"server_info":null})");
  Partner_server_resources resources;
  resources.fromJson(specSide);
  // fromJson puts the required keys it misses into the caller's value as null, so
  // {"server_info":null} grows by usage_type and vendor_name. The optional server_info with its
  // null counts as not given. The two added nulls read as empty strings, which is why the model
  // then writes "" for both.
  EXPECT_EQ(specSide.serialize(), R"({"server_info":null,"usage_type":null,"vendor_name":null})");
  EXPECT_FALSE(resources.serverInfoIsSet());
  EXPECT_EQ(resources.toJson().serialize(), R"({"usage_type":"","vendor_name":""})");

  auto statusSide = parse(R"({"server_info":null})");
  Partner_server_details details;
  details.fromJson(statusSide);
  EXPECT_EQ(statusSide.serialize(), R"({"server_info":null})");
  EXPECT_EQ(details.toJson().serialize(), "{}");

  // A server info always carries its address, written as null when empty.
  auto info = parse("{}");
  // Reading {} still creates an address record with nothing set, and that one is written as {}. A
  // Server_info that has read nothing holds no record and writes null instead, as in the table of
  // fresh instances.
  Server_info server;
  server.fromJson(info);
  ASSERT_TRUE(server.getAddress());
  EXPECT_EQ(server.toJson().serialize(), R"({"address":{},"server_type":""})");
}

TEST(NotificationPolicyModels, PolicyWithReferencesExtensionsAndUsersReadsAndWritesBack) {
  // One text is spliced into both spec and status, which holds the two sides to the same rules. It
  // has a null as its last extension, a reference without a name, and users with either a sid or a
  // uid; none of these may gain or lose a member.
  const std::string resources =
      R"({"all_mount_targets":false,)"
      R"("file_extension_list":[{"file_type":".docx"},{"file_type":"PDF"},null],)"
      R"("file_extension_list_mode":"INCLUDE",)"
      R"("file_operation_list":["FILE_CREATE","FILE_RENAME","FILE_DELETE"],)"
      R"("is_secure":true,)"
      R"("mount_target_reference_list":[{"kind":"mount_target","name":"finance","uuid":"mt-1"},)"
      R"({"kind":"mount_target","uuid":"mt-2"}],)"
      R"("partner_server_reference_list":[{"kind":"partner_server","uuid":"ps-9"}],)"
      R"("protocol_type_list":["SMB","NFS"],)"
      R"("user_black_list":[{"sid":"S-1-5-21-1004","username":"svc-scan"},{"uid":"1001"}]})";
  const std::string reply =
      R"({"api_version":"3.0","metadata":{"kind":"notification_policy","uuid":"np-1"},)"
      R"("spec":{"name":"audit","resources":)" +
      resources +
      R"(},)"
      R"("status":{"name":"audit","resources":)" +
      resources + R"(,"state":"COMPLETE"}})";
  std::string written;
  auto response = readBack<Notification_policy_intent_response>(reply, written);
  EXPECT_EQ(written, reply);

  ASSERT_TRUE(response->getStatus()->resourcesIsSet());
  auto details = response->getSpec()->getResources();
  // Presence and value are separate: all_mount_targets is in the text as false, so its flag is
  // true and its value false. The value alone cannot tell an explicit false from a field that was
  // not sent.
  EXPECT_TRUE(details->allMountTargetsIsSet());
  EXPECT_FALSE(details->isAllMountTargets());
  EXPECT_TRUE(details->isIsSecure());
  ASSERT_EQ(details->getMountTargetReferenceList().size(), 2u);
  EXPECT_EQ(details->getMountTargetReferenceList()[0]->getName(), "finance");
  EXPECT_FALSE(details->getMountTargetReferenceList()[1]->nameIsSet());
  EXPECT_EQ(details->getPartnerServerReferenceList().at(0)->getUuid(), "ps-9");
  ASSERT_EQ(details->getFileExtensionList().size(), 3u);
  EXPECT_EQ(details->getFileExtensionList()[0]->getFileType(), ".docx");
  EXPECT_FALSE(details->getFileExtensionList()[2]);
  auto& users = details->getUserBlackList();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_FALSE(details->userBlackListIsSet());
  EXPECT_EQ(users[0]->getSid(), "S-1-5-21-1004");
  EXPECT_FALSE(users[0]->uidIsSet());
  EXPECT_EQ(users[1]->getUid(), "1001");
}

// The protocol, file operation and partner server lists are required: a
// reply without one of them, or with null there, fails and leaves the key in
// the caller's value.
TEST(NotificationPolicyModels, DetailsWithoutARequiredListRaiseNotAnArray) {
  const std::vector<std::string> required = {"protocol_type_list", "file_operation_list",
                                             "partner_server_reference_list"};
  for (const auto& missing : required) {
    for (bool asNull : {false, true}) {
      auto value = web::json::value::object(false);
      // The other two keys get empty arrays, which are valid, so the exception can come from the
      // missing key alone. For protocol_type_list the value starts as
      // {"file_operation_list":[],"partner_server_reference_list":[]}.
      for (const auto& key : required) {
        if (key != missing) value[key] = web::json::value::array();
      }
      if (asNull) value[missing] = web::json::value::null();
      Notification_policy_details details;
      // A try block instead of EXPECT_THROW, because the message is checked too. The failure line
      // after fromJson is reached when nothing was thrown.
      try {
        details.fromJson(value);
        ADD_FAILURE() << missing << " missing was accepted";
      } catch (const web::json::json_exception& e) {
        EXPECT_STREQ(e.what(), "not an array") << missing;
      }
      // In the absent case the key exists afterwards because fromJson inserts it as null before
      // trying to read an array from it. The insertion survives the exception, so a value that
      // failed to read may differ from what the caller passed in.
      EXPECT_TRUE(value.has_field(missing)) << missing;
      EXPECT_TRUE(value.at(missing).is_null()) << missing;
    }
  }

  // A spec whose resources lack the required lists fails the same way.
  auto spec = parse(R"({"name":"audit","resources":{}})");
  Notification_policy policy;
  EXPECT_THROW(policy.fromJson(spec), web::json::json_exception);
}

TEST(NotificationPolicyModels, RequiredListsAreWrittenEmptyAndReadBackEmpty) {
  auto value = parse(
      R"({"file_operation_list":[],"partner_server_reference_list":[],"protocol_type_list":[]})");
  Notification_policy_details details;
  // An element from before the read. The value has no file_extension_list, so finding the list
  // empty afterwards shows that fromJson clears it even when its key is absent; otherwise a reused
  // object would mix old and new entries.
  details.getFileExtensionList().push_back(std::make_shared<File_extension>());
  details.fromJson(value);
  EXPECT_TRUE(details.getFileExtensionList().empty());
  EXPECT_EQ(
      details.toJson().serialize(),
      R"({"file_operation_list":[],"partner_server_reference_list":[],"protocol_type_list":[]})");

  // Form data: the required lists are added even when empty, in
  // declaration order; an optional list only when it holds elements.
  details.setUserBlackList({});
  details.setIsSecure(false);
  auto body = std::make_shared<MultipartFormData>("BND");
  // The prefix is passed without a dot and the parts come out as resources.is_secure and so on, so
  // toMultipart adds the separator. A false boolean is written as "0" here, not as the JSON word.
  details.toMultipart(body, "resources");
  EXPECT_EQ(partText(*body, "resources.protocol_type_list"), "[]");
  EXPECT_EQ(partText(*body, "resources.is_secure"), "0");
  EXPECT_EQ(partText(*body, "resources.file_operation_list"), "[]");
  EXPECT_EQ(partText(*body, "resources.partner_server_reference_list"), "[]");
  EXPECT_FALSE(body->hasContent("resources.user_black_list"));
  EXPECT_EQ(body->getContent("resources.protocol_type_list")->getContentType(), "application/json");
}

TEST(NotificationPolicyModels, StatusResourcesAreOptional) {
  // Neither an absent nor a null "resources" is read or added to the reply.
  for (const char* text :
       {R"({"name":"audit","state":null})", R"({"name":"audit","resources":null})"}) {
    auto value = parse(text);
    Notification_policy_def_status status;
    status.fromJson(value);
    EXPECT_FALSE(status.resourcesIsSet()) << text;
    EXPECT_FALSE(status.getResources()) << text;
    EXPECT_EQ(value.serialize(), text);
  }
  Notification_policy_def_status status;
  // The setter raises the flag even for a null pointer, and toJson goes by the flag: the field is
  // written as null until unsetResources lowers it. Passing null is therefore not a way to leave
  // the field out.
  status.setResources(nullptr);
  EXPECT_EQ(status.toJson().serialize(), R"({"name":"","resources":null})");
  status.unsetResources();
  EXPECT_EQ(status.toJson().serialize(), R"({"name":""})");
}

TEST(RoleModels, RoleReplyWithPermissionReferencesReadsAndWritesBack) {
  const std::string list =
      R"([{"kind":"permission","name":"View_File_Server","uuid":"perm-1"},null,)"
      R"({"kind":"permission","uuid":"perm-2"}])";
  const std::string reply =
      R"({"api_version":"3.0","metadata":{"kind":"role","uuid":"role-1"},)"
      R"("spec":{"description":"read-only operator","name":"Viewer",)"
      R"("resources":{"permission_reference_list":)" +
      list +
      R"(}},)"
      R"("status":{"name":"Viewer","resources":{"permission_reference_list":)" +
      list +
      R"(},)"
      R"("state":"COMPLETE"}})";
  std::string written;
  auto response = readBack<Role_intent_response>(reply, written);
  EXPECT_EQ(written, reply);

  // The pointer types are spelled out instead of auto, so the build itself checks that the status
  // hands out Role_Resources_1 and the spec Role_Resources.
  std::shared_ptr<Role_Resources_1> observed = response->getStatus()->getResources();
  std::shared_ptr<Role_Resources> wanted = response->getSpec()->getResources();
  ASSERT_EQ(observed->getPermissionReferenceList().size(), 3u);
  EXPECT_FALSE(observed->getPermissionReferenceList()[1]);
  EXPECT_EQ(wanted->getPermissionReferenceList()[0]->getName(), "View_File_Server");
  EXPECT_FALSE(wanted->getPermissionReferenceList()[2]->nameIsSet());
  EXPECT_FALSE(wanted->permissionReferenceListIsSet());
}

TEST(RoleModels, BothResourcesClassesShareListsAndWriteTheSameForms) {
  Role_Resources wanted;
  auto ref = std::make_shared<Permission_reference>();
  ref->setKind("permission");
  ref->setUuid("perm-1");
  wanted.setPermissionReferenceList({ref});
  Role_Resources_1 observed;
  // The list taken from one class is accepted by the other, since both use the same element type.
  // Pointers are handed over, not records: the next check finds the identical `ref`, so a change
  // made to that record is visible through both objects.
  observed.setPermissionReferenceList(wanted.getPermissionReferenceList());
  EXPECT_EQ(observed.getPermissionReferenceList()[0], ref);
  EXPECT_EQ(observed.toJson().serialize(), wanted.toJson().serialize());

  auto wantedBody = std::make_shared<MultipartFormData>("BND");
  auto observedBody = std::make_shared<MultipartFormData>("BND");
  wanted.toMultipart(wantedBody, "resources");
  observed.toMultipart(observedBody, "resources");
  EXPECT_EQ(partText(*observedBody, "resources.permission_reference_list"),
            partText(*wantedBody, "resources.permission_reference_list"));

  // A status always gets resources of its own class, also when the reply
  // has none.
  auto value = parse(R"({"name":"Viewer"})");
  Role_def_status status;
  // After reading a reply without resources the status holds an empty record and writes {},
  // whereas a fresh Role_def_status holds none and writes null.
  status.fromJson(value);
  ASSERT_TRUE(status.getResources());
  EXPECT_EQ(status.toJson().serialize(), R"({"name":"Viewer","resources":{}})");
}

TEST(PermissionModels, PermissionWithFieldsReadsAndWritesBack) {
  const std::string text =
      R"({"description":"update shares","name":"Update_Mount_Target",)"
      R"("resources":{"fields":{"field_mode":"ALLOW","field_name_list":["share_path",7,"protocols"]},)"
      R"("kind":"mount_target","operation":"UPDATE"}})";
  std::string written;
  auto permission = readBack<Permission>(text, written);
  // The input cannot serve as the expected text: the number 7 in the name list reads as an empty
  // string and is written as "". The list keeps its three positions instead of dropping the entry
  // or raising an error.
  EXPECT_EQ(
      written,
      R"({"description":"update shares","name":"Update_Mount_Target",)"
      R"("resources":{"fields":{"field_mode":"ALLOW","field_name_list":["share_path","","protocols"]},)"
      R"("kind":"mount_target","operation":"UPDATE"}})");

  // The field list is required; a missing one fails after the mode is read.
  auto value = parse(R"({"field_mode":"DENY"})");
  The_fields_that_can_be_allowed_or_disallowed_during_an_operation fields;
  fields.getFieldNameList().push_back("old");
  // The exception leaves the object half updated: the mode is already DENY and the earlier entry
  // "old" is gone, although no new list was read. After such a failure the object holds neither
  // its old state nor a complete new one.
  EXPECT_THROW(fields.fromJson(value), web::json::json_exception);
  EXPECT_EQ(fields.getFieldMode(), "DENY");
  EXPECT_TRUE(fields.getFieldNameList().empty());
}
