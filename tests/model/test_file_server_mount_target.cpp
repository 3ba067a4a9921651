// The file server, file server VM and mount target families: the replies the
// client parses, and the places where these families' fields (presence, kind,
// nesting, declaration order) decide what is read and written.

// Before the model headers: the JSON library defines a macro U.
#include <gtest/gtest.h>

#include "model/File_server.h"
#include "model/File_server_def_status.h"
#include "model/File_server_details.h"
#include "model/File_server_intent_input.h"
#include "model/File_server_intent_response.h"
#include "model/File_server_list_metadata.h"
#include "model/File_server_list_metadata_output.h"
#include "model/File_server_metadata.h"
#include "model/File_server_reference.h"
#include "model/File_server_status.h"
#include "model/File_server_vm.h"
#include "model/File_server_vm_list_metadata.h"
#include "model/File_server_vm_list_metadata_output.h"
#include "model/File_server_vm_metadata.h"
#include "model/File_server_vm_reference.h"
#include "model/File_server_vm_status.h"
#include "model/Mount_target.h"
#include "model/Mount_target_def_status.h"
#include "model/Mount_target_details.h"
#include "model/Mount_target_intent_input.h"
#include "model/Mount_target_intent_resource.h"
#include "model/Mount_target_intent_response.h"
#include "model/Mount_target_list_intent_response.h"
#include "model/Mount_target_list_metadata.h"
#include "model/Mount_target_list_metadata_output.h"
#include "model/Mount_target_metadata.h"
#include "model/Mount_target_reference.h"
#include "model/Mount_target_status.h"
#include "model/MultipartFormData.h"

#include <functional>

#include "ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::partNames;
using pemblor::test::partText;
using pemblor::test::readNew;
using web::json::value;

namespace {

// Builds a reference with the kind and uuid filled in. The name is optional: with the default
// empty argument setName is not called, so the member counts as absent and the written JSON has no
// "name" key at all, as the form-data test below expects for "vm-2".
std::shared_ptr<File_server_vm_reference> vmRef(const std::string& uuid,
                                                const std::string& name = "") {
  auto r = std::make_shared<File_server_vm_reference>();
  r->setKind("file_server_vm");
  r->setUuid(uuid);
  if (!name.empty()) r->setName(name);
  return r;
}

// A file server reply as the service sends it, in the written member order.
const char* const kFileServerReply =
    R"({"api_version":"3.0",)"
    R"("metadata":{"categories":{"site":"north"},"creation_time":"2024-03-01T10:00:00Z","kind":"file_server",)"
    R"("last_update_time":"2024-03-02T11:30:05Z","name":"fs-main",)"
    R"("owner_reference":{"kind":"user","name":"admin","uuid":"u-1"},)"
    R"("spec_hash":"h1","spec_version":4,"uuid":"fs-0001"},)"
    R"("spec":{"name":"fs-main","resources":{"version":"4.2.1"}},)"
    R"("status":{"description":"","message_list":[{"details":{"node":"a"},"message":"degraded","reason":"NODE_DOWN"},null],)"
    R"("name":"fs-main","resources":{"version":"4.2.0"},"state":"COMPLETE"}})";

// Parses the reply, checks single members, then writes the object and compares the text byte for
// byte. That works only because the sample lists its members in the order the JSON library writes
// them, sorted by key at each level, so an edit to the sample must keep that order and add no
// blanks.
TEST(FileServerReply, ReadsAndWritesBackExactly) {
  auto reply = readNew<File_server_intent_response>(kFileServerReply);

  // These two are assertions, not expectations: the lines below dereference the status and the
  // spec, and a missing one would crash the run instead of failing the test.
  ASSERT_TRUE(reply->statusIsSet());
  ASSERT_TRUE(reply->specIsSet());
  EXPECT_EQ(reply->getApiVersion(), "3.0");

  auto status = reply->getStatus();
  EXPECT_EQ(status->getState(), "COMPLETE");
  // The description in the reply is an empty string, which still counts as present. Presence is
  // kept apart from the value, so the empty text is written back rather than dropped.
  EXPECT_TRUE(status->descriptionIsSet());
  // The null in the message list keeps its place as a null pointer. The size is therefore 2, not
  // 1, and code walking such a list has to check an element before using it.
  ASSERT_EQ(status->getMessageList().size(), 2u);
  EXPECT_EQ(status->getMessageList()[0]->getMessage(), "degraded");
  EXPECT_EQ(status->getMessageList()[1], nullptr);
  // Reading a list does not raise its IsSet flag, although the two elements are there and the last
  // check of this test sees them written back. To learn whether a list came in, look at its
  // contents and not at this flag.
  EXPECT_FALSE(status->messageListIsSet());
  // The sample gives the status version 4.2.0 and the spec version 4.2.1, so a reader that mixed
  // up the two resources records would show here.
  EXPECT_EQ(status->getResources()->getVersion(), "4.2.0");
  EXPECT_EQ(reply->getSpec()->getResources()->getVersion(), "4.2.1");

  auto meta = reply->getMetadata();
  EXPECT_EQ(meta->getKind(), "file_server");
  EXPECT_EQ(meta->getUuid(), "fs-0001");
  EXPECT_EQ(meta->getSpecVersion(), 4);
  EXPECT_EQ(meta->getOwnerReference()->getUuid(), "u-1");
  EXPECT_EQ(meta->getCategories().at("site"), "north");

  EXPECT_EQ(reply->toJson().serialize(), kFileServerReply);
}

TEST(FileServerReply, SpecHasNoDescription) {
  // The file server spec carries only a name and its resources: a
  // description in the reply is not kept and not written back.
  auto reply = readNew<File_server_intent_response>(
      R"({"api_version":"3.0","metadata":{"kind":"file_server"},)"
      R"("spec":{"description":"ignored","name":"fs","resources":{}}})");
  // Unlike the description, the empty "resources" object is kept and written as {}, because it was
  // present. The next check shows the other state: a File_server that never got resources writes
  // null for that required member and leaves out the unset name.
  EXPECT_EQ(
      reply->toJson().serialize(),
      R"({"api_version":"3.0","metadata":{"kind":"file_server"},"spec":{"name":"fs","resources":{}}})");
  EXPECT_EQ(File_server().toJson().serialize(), R"({"resources":null})");
}

// The single reads fail when the reply has no status; the flag must follow
// exactly whether a non-null "status" came in.
struct StatusCase {
  const char* reply;
  // The expected answer for two checks at once: what statusIsSet returns, and whether getStatus
  // gives a non-null pointer. It holds for both the file server and the mount target reply.
  bool statusSet;
};

// Names the case by its reply, so that test names stay the same between builds.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.reply; }

class SingleReadStatus : public ::testing::TestWithParam<StatusCase> {};

// The same text is read as both reply types, so one table covers both families. That is possible
// because the cases use only members the two share, and because the kind "k" is accepted by either
// reader.
TEST_P(SingleReadStatus, FlagFollowsNonNullStatus) {
  const auto& c = GetParam();
  auto fs = readNew<File_server_intent_response>(c.reply);
  EXPECT_EQ(fs->statusIsSet(), c.statusSet);
  EXPECT_EQ(fs->getStatus() != nullptr, c.statusSet);
  auto mt = readNew<Mount_target_intent_response>(c.reply);
  EXPECT_EQ(mt->statusIsSet(), c.statusSet);
  EXPECT_EQ(mt->getStatus() != nullptr, c.statusSet);
  // Without a status the pointers are null, so the nested checks run only for the cases that have
  // one. The ASSERT_NE lines guard the dereference that follows them in the same way.
  if (c.statusSet) {
    // An empty status object still yields its required resources record.
    ASSERT_NE(fs->getStatus()->getResources(), nullptr);
    EXPECT_FALSE(fs->getStatus()->getResources()->versionIsSet());
    ASSERT_NE(mt->getStatus()->getResources(), nullptr);
    EXPECT_FALSE(mt->getStatus()->getResources()->sharePathIsSet());
  }
}

// Two ways of having no status, the key missing and the key null, must give the same result. The
// other two have one: an empty object, and an object whose "resources" is null. That last case
// also yields a non-null resources record with nothing set in it.
INSTANTIATE_TEST_SUITE_P(
    Replies, SingleReadStatus,
    ::testing::Values(StatusCase{R"({"api_version":"3.0","metadata":{"kind":"k"}})", false},
                      StatusCase{R"({"api_version":"3.0","metadata":{"kind":"k"},"status":null})",
                                 false},
                      StatusCase{R"({"status":{}})", true},
                      StatusCase{R"({"status":{"name":"x","resources":null}})", true}));

// A mount target list reply: a full entity with VM references, an entity
// without "api_version" (optional in a list entity) and a null entity.
const char* const kMountTargetListReply =
    R"({"api_version":"3.0",)"
    R"("entities":[{"api_version":"3.0",)"
    R"("metadata":{"kind":"mount_target","name":"home","uuid":"mt-1"},)"
    R"("spec":{"description":"home dirs","name":"home","resources":{)"
    R"("authentication_type":"KERBEROS","capability_list":["ABE"],"non_native_protocol_type_list":["NFS"],)"
    R"("owner_file_server_vm_reference_list":[{"kind":"file_server_vm","name":"vm-a","uuid":"vm-1"},)"
    R"({"kind":"file_server_vm","uuid":"vm-2"},null],)"
    R"("protocol_type_list":["SMB"],"share_path":"/home","share_type":"DEFAULT"}},)"
    R"("status":{"message_list":[{"message":"ok","reason":"R"}],"name":"home",)"
    R"("resources":{"owner_file_server_vm_reference_list":[{"kind":"file_server_vm","uuid":"vm-1"}],"share_path":"/home"},)"
    R"("state":"COMPLETE"}},)"
    R"({"metadata":{"kind":"mount_target","uuid":"mt-2"}},)"
    R"(null],)"
    R"("metadata":{"filter":"","kind":"mount_target","length":20,"offset":0,"total_matches":2}})";

// Walks the sample from the list down to the single references and then compares the written text
// with the input. As with the file server reply, the sample must keep its members sorted by key
// for that last comparison to hold.
TEST(MountTargetListReply, ReadsAndWritesBackExactly) {
  auto reply = readNew<Mount_target_list_intent_response>(kMountTargetListReply);

  EXPECT_EQ(reply->getApiVersion(), "3.0");
  // False even though three entities were read: as with the message list above, reading fills the
  // list without raising its flag.
  EXPECT_FALSE(reply->entitiesIsSet());
  // Binds to the list held inside the reply, without copying it, so the reply has to stay alive
  // while the reference is used.
  auto& entities = reply->getEntities();
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[2], nullptr);

  auto first = entities[0];
  EXPECT_TRUE(first->apiVersionIsSet());
  ASSERT_TRUE(first->statusIsSet());
  ASSERT_TRUE(first->specIsSet());
  EXPECT_EQ(first->getMetadata()->getUuid(), "mt-1");
  auto details = first->getSpec()->getResources();
  EXPECT_EQ(first->getSpec()->getDescription(), "home dirs");
  EXPECT_EQ(details->getSharePath(), "/home");
  EXPECT_EQ(details->getProtocolTypeList(), std::vector<std::string>{"SMB"});
  EXPECT_FALSE(details->protocolTypeListIsSet());
  auto& vms = details->getOwnerFileServerVmReferenceList();
  // Three entries, the null one included. The first has a name and the second has none, so the
  // checks below cover a present name, an absent name and a missing reference in one list.
  ASSERT_EQ(vms.size(), 3u);
  EXPECT_EQ(vms[0]->getUuid(), "vm-1");
  EXPECT_EQ(vms[0]->getName(), "vm-a");
  EXPECT_FALSE(vms[1]->nameIsSet());
  EXPECT_EQ(vms[2], nullptr);
  // The status has its own reference list with one entry, apart from the three in the spec. Here
  // at(0) throws on an empty list, which the test framework reports as a failure, where an index
  // would be undefined behaviour.
  EXPECT_EQ(
      first->getStatus()->getResources()->getOwnerFileServerVmReferenceList().at(0)->getUuid(),
      "vm-1");

  auto second = entities[1];
  // Only "metadata" came in for this entity, so its three other members have to report themselves
  // as unset, and the text written at the end must not gain keys for them.
  EXPECT_FALSE(second->apiVersionIsSet());
  EXPECT_FALSE(second->statusIsSet());
  EXPECT_FALSE(second->specIsSet());

  auto meta = reply->getMetadata();
  // The total is the number from the reply, not a count of the list: it says 2 while the entities
  // array has three entries. The offset is 0 and still counts as set, which is what gets it
  // written back.
  EXPECT_EQ(meta->getTotalMatches(), 2);
  EXPECT_TRUE(meta->offsetIsSet());
  EXPECT_EQ(meta->getLength(), 20);

  EXPECT_EQ(reply->toJson().serialize(), kMountTargetListReply);
}

TEST(MountTargetListReply, MissingRequiredMembersAreAddedAsNull) {
  // The list reply's metadata has no required key; the single reply's
  // metadata requires "kind".
  value list = value::object();
  // fromJson changes the value it is given: required keys that are missing are inserted with null.
  // The tests here therefore hold the parsed value in a variable and serialize that afterwards,
  // not the model. Code that reuses a value after reading it sees these extra keys.
  Mount_target_list_intent_response().fromJson(list);
  EXPECT_EQ(list.serialize(), R"({"api_version":null,"metadata":null})");

  value single = value::object();
  Mount_target_intent_response().fromJson(single);
  // The insertion goes on into nested records. "metadata" is missing, is added, and then gets its
  // own required "kind", giving {"kind":null} where the list reply above stops at null.
  EXPECT_EQ(single.serialize(), R"({"api_version":null,"metadata":{"kind":null}})");

  value entity = value::object();
  Mount_target_intent_resource().fromJson(entity);
  // No "api_version" appears here, because a list entity does not require it. The single reply,
  // with the same metadata, does.
  EXPECT_EQ(entity.serialize(), R"({"metadata":{"kind":null}})");
}

// The bad value sits at different depths, from a direct member of the reply down to an element of
// a list inside an entity's spec. The error must reach the caller from each of them as a
// json_exception and not be swallowed on the way. The value 4294967296 is 2^32, which would become
// 0 if it were simply cut to 32 bits, so it shows that the range is checked.
TEST(MountTargetListReply, WrongKindsRaise) {
  const char* const bad[] = {
      // A present list member must be an array, null included.
      R"({"entities":null})",
      R"({"entities":[{"spec":{"resources":{"protocol_type_list":null}}}]})",
      R"({"entities":[{"spec":{"resources":{"owner_file_server_vm_reference_list":{}}}}]})",
      // A VM reference must be an object or null.
      R"({"entities":[{"spec":{"resources":{"owner_file_server_vm_reference_list":[7]}}}]})",
      // The counters are 32-bit integers.
      R"({"metadata":{"total_matches":4294967296}})",
      R"({"metadata":{"offset":"0"}})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(readNew<Mount_target_list_intent_response>(text), web::json::json_exception);
  }
}

// The number and the null keep their places as empty strings, so the list still has three elements
// and "A" stays first. This differs from a list of model objects, where a null stays a null
// pointer, and from a list member that is itself null, which raises.
TEST(MountTargetDetails, StringListElementsThatAreNoStringsReadEmpty) {
  auto d = readNew<Mount_target_details>(R"({"capability_list":["A",1,null]})");
  EXPECT_EQ(d->getCapabilityList(), (std::vector<std::string>{"A", "", ""}));
}

// What a newly constructed instance writes: only its required fields, which
// makes the schema's presence of every class visible.
struct DefaultCase {
  const char* name;
  // Hides the class behind a common signature, so that unrelated model types fit in one table. The
  // instance is made when the function is called, not when the table is built.
  std::function<value()> write;
  const char* text;
};

// T needs a default constructor and a toJson that gives a JSON value. The lambda captures nothing
// and makes a new T on each call, so no row can see changes made by another.
template <class T>
std::function<value()> fresh() {
  return [] { return T().toJson(); };
}

TEST(FamiliesDefaultConstructed, WriteOnlyRequiredFields) {
  const char* const metadata = R"({"kind":""})";
  const char* const reference = R"({"kind":"","uuid":""})";
  // A required string that was never set is written as "", while a required nested record is
  // written as null. Compare the two kinds of file server body: the input has "spec":null because
  // it requires a spec, and the response leaves the key out. The table is filled by hand, so a new
  // class is covered only once it has a row here.
  const DefaultCase cases[] = {
      {"File_server", fresh<File_server>(), R"({"resources":null})"},
      {"File_server_details", fresh<File_server_details>(), "{}"},
      {"File_server_def_status", fresh<File_server_def_status>(),
       R"({"name":"","resources":null})"},
      {"File_server_intent_input", fresh<File_server_intent_input>(),
       R"({"api_version":"","metadata":null,"spec":null})"},
      {"File_server_intent_response", fresh<File_server_intent_response>(),
       R"({"api_version":"","metadata":null})"},
      {"File_server_metadata", fresh<File_server_metadata>(), metadata},
      {"File_server_reference", fresh<File_server_reference>(), reference},
      {"File_server_status", fresh<File_server_status>(), "{}"},
      {"File_server_list_metadata", fresh<File_server_list_metadata>(), "{}"},
      {"File_server_list_metadata_output", fresh<File_server_list_metadata_output>(), "{}"},
      {"File_server_vm", fresh<File_server_vm>(), R"({"name":""})"},
      {"File_server_vm_reference", fresh<File_server_vm_reference>(), reference},
      {"File_server_vm_metadata", fresh<File_server_vm_metadata>(), metadata},
      {"File_server_vm_status", fresh<File_server_vm_status>(), "{}"},
      {"File_server_vm_list_metadata", fresh<File_server_vm_list_metadata>(), "{}"},
      {"File_server_vm_list_metadata_output", fresh<File_server_vm_list_metadata_output>(), "{}"},
      {"Mount_target", fresh<Mount_target>(), R"({"resources":null})"},
      {"Mount_target_details", fresh<Mount_target_details>(), "{}"},
      {"Mount_target_def_status", fresh<Mount_target_def_status>(),
       R"({"name":"","resources":null})"},
      {"Mount_target_intent_input", fresh<Mount_target_intent_input>(),
       R"({"api_version":"","metadata":null,"spec":null})"},
      {"Mount_target_intent_response", fresh<Mount_target_intent_response>(),
       R"({"api_version":"","metadata":null})"},
      {"Mount_target_intent_resource", fresh<Mount_target_intent_resource>(),
       R"({"metadata":null})"},
      {"Mount_target_list_intent_response", fresh<Mount_target_list_intent_response>(),
       R"({"api_version":"","metadata":null})"},
      {"Mount_target_metadata", fresh<Mount_target_metadata>(), metadata},
      {"Mount_target_reference", fresh<Mount_target_reference>(), reference},
      {"Mount_target_status", fresh<Mount_target_status>(), "{}"},
      {"Mount_target_list_metadata", fresh<Mount_target_list_metadata>(), "{}"},
      {"Mount_target_list_metadata_output", fresh<Mount_target_list_metadata_output>(), "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write().serialize(), c.text);
  }
}

TEST(MountTargetRequests, ListBodyAndReferencesAsTheClientBuildsThem) {
  Mount_target_list_metadata page;
  EXPECT_EQ(page.toJson().serialize(), "{}");
  // Setting the offset to 0 is enough to have it written: the flag raised by the setter decides,
  // not whether the value differs from the default. Without the call the body stays {}.
  page.setOffset(0);
  EXPECT_EQ(page.toJson().serialize(), R"({"offset":0})");
  page.setLength(50);
  // The length was set second but is written first, since JSON members are sorted by key and the
  // order of the setter calls plays no part.
  EXPECT_EQ(page.toJson().serialize(), R"({"length":50,"offset":0})");

  Mount_target_reference ref;
  ref.setKind("mount_target");
  ref.setUuid("mt-9");
  EXPECT_EQ(ref.toJson().serialize(), R"({"kind":"mount_target","uuid":"mt-9"})");
}

// Form data follows other rules than JSON. Parts come in the order in which the class writes its
// members, so "spec.name" is first and "spec.description" last, where JSON would put the
// description first. A nested record starts a new prefix: the share path is
// "resources.share_path", not "spec.resources.share_path".
TEST(MountTargetFormData, PartsFollowDeclarationOrderAndNestedPrefix) {
  auto details = std::make_shared<Mount_target_details>();
  details->setAuthenticationType("NONE");
  details->setSharePath("/s");
  details->setCapabilityList({"C"});
  details->setShareType("T");
  details->setNonNativeProtocolTypeList({"NFS"});
  details->setProtocolTypeList({"SMB"});
  details->setOwnerFileServerVmReferenceList({vmRef("vm-1", "a"), vmRef("vm-2")});
  Mount_target spec;
  spec.setName("n");
  spec.setResources(details);
  spec.setDescription("d");

  auto body = std::make_shared<MultipartFormData>("b");
  spec.toMultipart(body, "spec");
  EXPECT_EQ(partNames(*body), (std::vector<std::string>{
                                  "spec.name",
                                  "resources.authentication_type",
                                  "resources.share_path",
                                  "resources.capability_list",
                                  "resources.share_type",
                                  "resources.non_native_protocol_type_list",
                                  "resources.protocol_type_list",
                                  "resources.owner_file_server_vm_reference_list",
                                  "spec.description",
                              }));
  // The references travel inside the one list part, as JSON objects.
  EXPECT_EQ(
      partText(*body, "resources.owner_file_server_vm_reference_list"),
      R"([{"kind":"file_server_vm","name":"a","uuid":"vm-1"},{"kind":"file_server_vm","uuid":"vm-2"}])");
  EXPECT_EQ(body->getContent("resources.owner_file_server_vm_reference_list")->getContentType(),
            "application/json");

  Mount_target back;
  // The prefix is given with its dot here and without one when writing; both lead to the same
  // names, such as "spec.name". If they did not, the name and description would be missing from
  // the comparison below.
  back.fromMultiPart(body, "spec.");
  EXPECT_EQ(back.toJson().serialize(), spec.toJson().serialize());
  // After reading parts, a plain member reports itself as set, while a list does not, although its
  // two references are back. Reading form data and reading JSON agree on this.
  EXPECT_TRUE(back.getResources()->sharePathIsSet());
  EXPECT_FALSE(back.getResources()->ownerFileServerVmReferenceListIsSet());
}

TEST(FileServerFormData, StatusAndSpecDetailsShareTheirPartNames) {
  // Makes a separate details record per call. If the status and the spec shared one, the versions
  // "1" and "2" could not be told apart.
  auto withVersion = [](const std::string& v) {
    auto d = std::make_shared<File_server_details>();
    d->setVersion(v);
    return d;
  };
  auto status = std::make_shared<File_server_def_status>();
  status->setName("s");
  status->setResources(withVersion("1"));
  auto spec = std::make_shared<File_server>();
  spec->setName("fs");
  spec->setResources(withVersion("2"));
  File_server_intent_response reply;
  reply.setStatus(status);
  reply.setSpec(spec);
  reply.setApiVersion("3.0");
  // An empty metadata record is enough: its only required member is the kind, so it adds the
  // single part "metadata.kind".
  reply.setMetadata(std::make_shared<File_server_metadata>());

  auto body = std::make_shared<MultipartFormData>("b");
  reply.toMultipart(body, "");
  // "resources.version" appears twice because the nested prefix drops the outer one, so nothing in
  // the name tells the status from the spec. The rest shows the order of the reply's own members:
  // status, spec, API version, metadata.
  EXPECT_EQ(partNames(*body),
            (std::vector<std::string>{"status.name", "resources.version", "spec.name",
                                      "resources.version", "api_version", "metadata.kind"}));

  File_server_intent_response back;
  back.fromMultiPart(body, "");
  EXPECT_EQ(back.getApiVersion(), "3.0");
  // Both details records find the part added last, the spec's.
  ASSERT_TRUE(back.statusIsSet());
  ASSERT_TRUE(back.specIsSet());
  // The version "1" written for the status is lost on the way back. A reply whose two resources
  // differ therefore does not survive a round trip through form data, although it does through
  // JSON.
  EXPECT_EQ(back.getStatus()->getResources()->getVersion(), "2");
  EXPECT_EQ(back.getSpec()->getResources()->getVersion(), "2");
}

}  // namespace
