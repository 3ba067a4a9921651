// Snapshot and snapshot difference models: the replies the client parses, the
// bodies it builds, and the places where a wrong kind or presence in the
// schema would show.

#include "model/Mount_target_snapshot.h"
#include "model/Mount_target_snapshot_def_status.h"
#include "model/Mount_target_snapshot_details.h"
#include "model/Mount_target_snapshot_diff_input.h"
#include "model/Mount_target_snapshot_diff_list_metadata.h"
#include "model/Mount_target_snapshot_diff_list_metadata_output.h"
#include "model/Mount_target_snapshot_diff_metadata.h"
#include "model/Mount_target_snapshot_diff_output.h"
#include "model/Mount_target_snapshot_diff_reference.h"
#include "model/Mount_target_snapshot_diff_status.h"
#include "model/Mount_target_snapshot_diff_tracking_output.h"
#include "model/Mount_target_snapshot_intent_input.h"
#include "model/Mount_target_snapshot_intent_resource.h"
#include "model/Mount_target_snapshot_intent_response.h"
#include "model/Mount_target_snapshot_list_intent_response.h"
#include "model/Mount_target_snapshot_list_metadata.h"
#include "model/Mount_target_snapshot_list_metadata_output.h"
#include "model/Mount_target_snapshot_metadata.h"
#include "model/Mount_target_snapshot_reference.h"
#include "model/Mount_target_snapshot_status.h"
#include "model/MultipartFormData.h"
#include "model/Object_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

using namespace io::swagger::client::model;
using pemblor::test::parse;
using pemblor::test::partNames;
using pemblor::test::readNew;

namespace {

// Texts read with readNew for round-trip checks are in the library's output
// form (members sorted, no blanks).

// A snapshot as the service reports it, with two status messages.
const char* const kSnapshotReply =
    R"({"api_version":"3.0",)"
    R"("metadata":{"creation_time":"2024-03-01T08:15:00Z","kind":"mount_target_snapshot",)"
    R"("owner_reference":{"kind":"user","name":"admin","uuid":"u-1"},"spec_version":2,"uuid":"snap-1"},)"
    R"("spec":{"description":"nightly","name":"snap-a","resources":{"mount_target_uuid":"mt-1"}},)"
    R"("status":{"description":"nightly",)"
    R"("message_list":[{"details":{"limit":"20"},"message":"Max snapshots reached","reason":"LIMIT"},)"
    R"({"message":"retry later","reason":"BUSY"}],)"
    R"("name":"snap-a","resources":{"mount_target_uuid":"mt-1"},"state":"ERROR"}})";

}  // namespace

// ---- snapshot family ---------------------------------------------------------

TEST(SnapshotReply, ReadsStatusMessagesAndWritesBackTheSameText) {
  // readNew builds the model from the text in one step. Tests that also inspect the parsed value
  // afterwards use parse and fromJson instead, since fromJson may add keys to that value.
  auto r = readNew<Mount_target_snapshot_intent_response>(kSnapshotReply);

  ASSERT_TRUE(r->statusIsSet());
  auto status = r->getStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->getState(), "ERROR");
  EXPECT_EQ(status->getName(), "snap-a");
  EXPECT_EQ(status->getResources()->getMountTargetUuid(), "mt-1");
  ASSERT_EQ(status->getMessageList().size(), 2u);
  EXPECT_EQ(status->getMessageList()[0]->getMessage(), "Max snapshots reached");
  // The details map holds strings, so the limit is the text "20" and not a number. at() throws if
  // the key is missing, where operator[] on a map would insert an empty entry.
  EXPECT_EQ(status->getMessageList()[0]->getDetails().at("limit"), "20");
  EXPECT_EQ(status->getMessageList()[1]->getReason(), "BUSY");
  EXPECT_FALSE(status->messageListIsSet());  // reading never sets a list's flag

  ASSERT_TRUE(r->specIsSet());
  EXPECT_EQ(r->getSpec()->getName(), "snap-a");
  EXPECT_EQ(r->getMetadata()->getUuid(), "snap-1");
  EXPECT_EQ(r->getMetadata()->getSpecVersion(), 2);
  EXPECT_EQ(r->getMetadata()->getOwnerReference()->getName(), "admin");

  // Comparing the whole text also covers the fields not checked one by one above, such as the
  // creation time. It works because kSnapshotReply is already in the sorted form that toJson
  // writes.
  EXPECT_EQ(r->toJson().serialize(), kSnapshotReply);
}

TEST(SnapshotReply, MissingOrNullStatusLeavesStatusUnset) {
  // The client treats a read without a status as failed, so neither form
  // may produce a status record.
  for (const char* text : {R"({"api_version":"3.0","metadata":{"kind":"k"}})",
                           R"({"api_version":"3.0","metadata":{"kind":"k"},"status":null})"}) {
    SCOPED_TRACE(text);
    auto r = readNew<Mount_target_snapshot_intent_response>(text);
    EXPECT_FALSE(r->statusIsSet());
    EXPECT_FALSE(r->getStatus());
  }

  // A later reply without status keeps the status read before.
  auto r = readNew<Mount_target_snapshot_intent_response>(kSnapshotReply);
  auto before = r->getStatus();
  auto v = parse(R"({"api_version":"3.0","metadata":{"kind":"k"},"status":null})");
  // The response object is reused here. A missing or null status is skipped rather than cleared,
  // so the old record stays, as the pointer comparison shows. A caller that has to notice a reply
  // without a status needs a new response object for each read.
  r->fromJson(v);
  EXPECT_TRUE(r->statusIsSet());
  EXPECT_EQ(r->getStatus(), before);
}

TEST(SnapshotReply, EmptyStatusObjectGetsRequiredMembersAsNull) {
  // The value is kept to see what fromJson adds. For an empty status it inserts name as null, then
  // resources, whose own required mount_target_uuid is inserted in turn: {} becomes
  // {"name":null,"resources":{"mount_target_uuid":null}}. The optional state and description are
  // not added.
  auto v = parse(R"({"api_version":"3.0","metadata":{"kind":"k"},"status":{}})");
  Mount_target_snapshot_intent_response r;
  r.fromJson(v);
  ASSERT_TRUE(r.getStatus());
  EXPECT_FALSE(r.getStatus()->stateIsSet());
  EXPECT_EQ(r.getStatus()->getResources()->getMountTargetUuid(), "");
  EXPECT_EQ(v.at("status").serialize(), R"({"name":null,"resources":{"mount_target_uuid":null}})");
}

TEST(SnapshotCreateBody, AsTheClientBuildsIt) {
  auto details = std::make_shared<Mount_target_snapshot_details>();
  details->setMountTargetUuid("mt-1");
  auto spec = std::make_shared<Mount_target_snapshot>();
  spec->setName("snap-a");
  spec->setDescription("nightly");
  spec->setResources(details);
  auto meta = std::make_shared<Mount_target_snapshot_metadata>();
  meta->setKind("mount_target_snapshot");
  Mount_target_snapshot_intent_input body;
  body.setApiVersion("3.0");
  body.setMetadata(meta);
  body.setSpec(spec);

  // Optional fields that were not set, such as the metadata's uuid and spec version, are left out
  // instead of being written as null.
  EXPECT_EQ(
      body.toJson().serialize(),
      R"({"api_version":"3.0","metadata":{"kind":"mount_target_snapshot"},)"
      R"("spec":{"description":"nightly","name":"snap-a","resources":{"mount_target_uuid":"mt-1"}}})");

  auto form = std::make_shared<MultipartFormData>("b");
  // Nested records use their own field name as prefix rather than the path from the root: the uuid
  // is under resources.mount_target_uuid, not spec.resources.mount_target_uuid. The parts come in
  // the order toMultipart adds them, which differs from the sorted JSON above, and the expected
  // list is compared with that order.
  body.toMultipart(form, "");
  EXPECT_EQ(partNames(form),
            (std::vector<std::string>{"spec.name", "resources.mount_target_uuid",
                                      "spec.description", "api_version", "metadata.kind"}));
}

TEST(SnapshotList, EntitiesWithNullElementAndOptionalVersion) {
  const std::string text =
      R"({"entities":[null,{"metadata":{"kind":"mount_target_snapshot","uuid":"s-2"},)"
      R"("spec":{"name":"b","resources":{"mount_target_uuid":"mt-1"}}}],)"
      R"("metadata":{"kind":"mount_target_snapshot","length":20,"offset":0,"total_matches":2}})";
  auto v = parse(text);
  Mount_target_snapshot_list_intent_response r;
  r.fromJson(v);

  ASSERT_EQ(r.getEntities().size(), 2u);
  // The null entity is kept as an empty pointer, so indexes match the reply. The second one is
  // asserted before it is followed.
  EXPECT_FALSE(r.getEntities()[0]);
  auto e = r.getEntities()[1];
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->apiVersionIsSet());
  EXPECT_FALSE(e->statusIsSet());
  EXPECT_EQ(e->getMetadata()->getUuid(), "s-2");
  EXPECT_FALSE(r.entitiesIsSet());
  EXPECT_EQ(r.getMetadata()->getTotalMatches(), 2);

  // The list reply's version is required and is added as null; the entity's
  // is optional and is not.
  EXPECT_TRUE(v.at("api_version").is_null());
  EXPECT_FALSE(v.at("entities").at(1).has_field("api_version"));

  // substr(1) drops the opening brace of the input, and the prefix puts it back together with the
  // version, which was read from the added null as an empty string. This relies on api_version
  // sorting ahead of entities and metadata.
  EXPECT_EQ(r.toJson().serialize(), R"({"api_version":"",)" + text.substr(1));
}

// The list request body as the client fills it.
TEST(SnapshotList, RequestBody) {
  Mount_target_snapshot_list_metadata m;
  m.setFilter("mount_target_uuid==mt-1");
  m.setOffset(40);
  m.setLength(20);
  EXPECT_EQ(m.toJson().serialize(),
            R"({"filter":"mount_target_uuid==mt-1","length":20,"offset":40})");
}

// ---- snapshot difference family ----------------------------------------------

namespace {

// A difference page with 64-bit sizes and inode numbers, null and non-object
// entries left out.
const char* const kDiffPage =
    R"({"is_last_page":false,"next_page_token":"tok-2","object_list":[)"
    R"({"access_timestamp":"2024-03-01T08:15:00Z","change_timestamp":"2024-03-01T08:16:00Z",)"
    R"("creation_timestamp":"2024-02-01T00:00:00Z","inode_number":9223372036854775807,)"
    R"("modification_timestamp":"2024-03-01T08:14:00Z","object_type":"FILE","old_path":"/a/old.bin",)"
    R"("operation_type":"RENAME","path":"/a/new.bin","size":5000000000},)"
    R"({"inode_number":4294967296,"object_type":"DIRECTORY","operation_type":"DELETE","path":"/b","size":-1}],)"
    R"("should_retry_page":false})";

}  // namespace

TEST(DiffPage, ReadsObjectInfoWith64BitNumbersAndWritesBackTheSameText) {
  auto page = readNew<Mount_target_snapshot_diff_tracking_output>(kDiffPage);

  EXPECT_TRUE(page->isLastPageIsSet());
  EXPECT_FALSE(page->isIsLastPage());
  EXPECT_TRUE(page->shouldRetryPageIsSet());
  EXPECT_EQ(page->getNextPageToken(), "tok-2");
  ASSERT_EQ(page->getObjectList().size(), 2u);

  auto first = page->getObjectList()[0];
  // 5000000000 is above 4294967295, the largest unsigned 32-bit value. The inode number is the
  // largest signed 64-bit value, which a double cannot hold exactly (it would round up to
  // 9223372036854775808), so both reading and writing have to stay in integers.
  EXPECT_EQ(first->getSize(), INT64_C(5000000000));
  EXPECT_EQ(first->getInodeNumber(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(first->getOldPath(), "/a/old.bin");
  EXPECT_EQ(first->getAccessTimestamp().to_string(utility::datetime::ISO_8601),
            "2024-03-01T08:15:00Z");
  EXPECT_TRUE(first->creationTimestampIsSet());

  auto second = page->getObjectList()[1];
  EXPECT_EQ(second->getSize(), -1);  // sizes are signed
  EXPECT_EQ(second->getInodeNumber(), INT64_C(4294967296));
  EXPECT_FALSE(second->oldPathIsSet());
  EXPECT_FALSE(second->accessTimestampIsSet());

  EXPECT_EQ(page->toJson().serialize(), kDiffPage);
}

TEST(DiffPage, ListEntriesOfOtherKinds) {
  // The three entries behave differently: the size 7.9 becomes 7, null stays an empty pointer, and
  // the number 5 becomes a record without fields that is written as {}. Code walking the list has
  // to expect both empty pointers and empty records.
  auto page = readNew<Mount_target_snapshot_diff_tracking_output>(
      R"({"object_list":[{"path":"/x","size":7.9},null,5]})");
  ASSERT_EQ(page->getObjectList().size(), 3u);
  EXPECT_EQ(page->getObjectList()[0]->getSize(), 7);  // cut toward zero
  EXPECT_FALSE(page->getObjectList()[1]);
  ASSERT_TRUE(page->getObjectList()[2]);  // a non-object reads as a record with nothing set
  EXPECT_FALSE(page->objectListIsSet());
  EXPECT_FALSE(page->nextPageTokenIsSet());
  EXPECT_EQ(page->toJson().serialize(), R"({"object_list":[{"path":"/x","size":7},null,{}]})");

  // A later page without a list empties the one read before.
  auto v = parse(R"({"is_last_page":true})");
  // Unlike the status of a snapshot reply, the list is cleared when its key is missing. A caller
  // that reads several pages into one object has to copy the entries out before reading the next
  // page.
  page->fromJson(v);
  EXPECT_TRUE(page->getObjectList().empty());
  EXPECT_TRUE(page->isIsLastPage());
}

TEST(DiffPage, MembersOfTheWrongKindRaise) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Kinds are not converted here: text in place of a number or boolean raises, and so does 1 in
  // place of a boolean. 9223372036854775808 is one above the largest int64 and has to raise
  // instead of wrapping to a negative size. Errors inside a list element come out through the
  // page's own fromJson, so one bad entry fails the whole page.
  const Case pageCases[] = {
      {"last page null", R"({"is_last_page":null})"},
      {"last page text", R"({"is_last_page":"true"})"},
      {"retry number", R"({"should_retry_page":1})"},
      {"list null", R"({"object_list":null})"},
      {"list object", R"({"object_list":{}})"},
      {"size text", R"({"object_list":[{"size":"12"}]})"},
      {"inode text", R"({"object_list":[{"inode_number":"12"}]})"},
      {"size above int64", R"({"object_list":[{"size":9223372036854775808}]})"},
      {"inode far above int64", R"({"object_list":[{"inode_number":1e19}]})"},
      {"timestamp number", R"({"object_list":[{"change_timestamp":1709280960}]})"},
  };
  for (const auto& c : pageCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own value and page, because a read that raises may leave both partly
    // changed.
    auto v = parse(c.text);
    Mount_target_snapshot_diff_tracking_output page;
    EXPECT_THROW(page.fromJson(v), web::json::json_exception);
  }
}

TEST(DiffPage, LenientValues) {
  // A null token reads as empty with its flag set; a timestamp that is not a
  // date reads as the default date-time.
  auto page = readNew<Mount_target_snapshot_diff_tracking_output>(
      R"({"next_page_token":null,"object_list":[{"access_timestamp":"yesterday","size":-9223372036854775808}]})");
  EXPECT_TRUE(page->nextPageTokenIsSet());
  EXPECT_EQ(page->getNextPageToken(), "");
  auto info = page->getObjectList().at(0);
  EXPECT_TRUE(info->accessTimestampIsSet());
  // A default utility::datetime stands in for the unreadable date, and the flag is set all the
  // same. A caller that uses the timestamp has to check for the default value as well as for the
  // flag.
  EXPECT_EQ(info->getAccessTimestamp().to_interval(), utility::datetime().to_interval());
  EXPECT_EQ(info->getSize(), std::numeric_limits<int64_t>::min());
}

TEST(DiffPage, FormDataRoundTrip) {
  auto page = readNew<Mount_target_snapshot_diff_tracking_output>(kDiffPage);
  auto form = std::make_shared<MultipartFormData>("b");
  page->toMultipart(form, "page");
  // The records travel inside the list part and add no parts of their own.
  EXPECT_EQ(partNames(form),
            (std::vector<std::string>{"page.should_retry_page", "page.next_page_token",
                                      "page.object_list", "page.is_last_page"}));
  Mount_target_snapshot_diff_tracking_output back;
  // The form was written with the prefix "page" and is read with "page.". Both lead to names such
  // as page.object_list, so a trailing dot is added when missing and not doubled when present.
  back.fromMultiPart(form, "page.");
  EXPECT_EQ(back.toJson().serialize(), kDiffPage);

  auto info = page->getObjectList()[0];
  auto infoForm = std::make_shared<MultipartFormData>("b");
  // An empty prefix gives bare part names without a leading dot. The first record has ten fields
  // set, so ten parts appear, in the order they are added and not sorted by name.
  info->toMultipart(infoForm, "");
  EXPECT_EQ(partNames(infoForm),
            (std::vector<std::string>{"size", "access_timestamp", "object_type", "change_timestamp",
                                      "inode_number", "operation_type", "path",
                                      "modification_timestamp", "creation_timestamp", "old_path"}));
  Object_info infoBack;
  infoBack.fromMultiPart(infoForm, "");
  EXPECT_EQ(infoBack.toJson().serialize(), info->toJson().serialize());
  // Here the inode number passes through a part of its own, a separate path from the JSON list
  // above, and must again keep all 19 digits.
  EXPECT_EQ(infoBack.getInodeNumber(), std::numeric_limits<int64_t>::max());
}

namespace {

// Builds a reference with kind and uuid, its two required fields. With the default empty name
// setName is not called, so snapshotRef("s-2") writes no name member, while snapshotRef("s-1",
// "a") writes "name":"a".
std::shared_ptr<Mount_target_snapshot_reference> snapshotRef(const std::string& uuid,
                                                             const std::string& name = "") {
  auto r = std::make_shared<Mount_target_snapshot_reference>();
  r->setKind("mount_target_snapshot");
  if (!name.empty()) r->setName(name);
  r->setUuid(uuid);
  return r;
}

}  // namespace

TEST(DiffRequest, FullAndIncrementalBodies) {
  Mount_target_snapshot_diff_input full;
  // With no base reference set, its key is missing from the body altogether. The current reference
  // is required, and a body built without it would carry null there.
  full.setCurrentMountTargetSnapshotReference(snapshotRef("s-2"));
  EXPECT_EQ(
      full.toJson().serialize(),
      R"({"current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"s-2"}})");

  Mount_target_snapshot_diff_input inc;
  inc.setBaseMountTargetSnapshotReference(snapshotRef("s-1", "a"));
  inc.setCurrentMountTargetSnapshotReference(snapshotRef("s-2", "b"));
  // Setting the option to false still writes it, because output follows the flag and not the
  // value. Unsetting it below is what removes the key.
  inc.setDontUseDfsNamespace(false);
  EXPECT_EQ(
      inc.toJson().serialize(),
      R"({"base_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"a","uuid":"s-1"},)"
      R"("current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"b","uuid":"s-2"},)"
      R"("dont_use_dfs_namespace":false})");
  inc.unsetDont_use_dfs_namespace();
  EXPECT_EQ(inc.toJson().serialize().find("dont_use_dfs_namespace"), std::string::npos);

  // In form data the references keep their own prefixes, not the caller's,
  // and the optional base reference is read back.
  inc.setDontUseDfsNamespace(true);
  auto form = std::make_shared<MultipartFormData>("b");
  // Since each reference is prefixed with its own field name, the two can share one body although
  // both bring kind, name and uuid parts.
  inc.toMultipart(form, "req");
  EXPECT_EQ(
      partNames(form),
      (std::vector<std::string>{
          "req.dont_use_dfs_namespace", "base_mount_target_snapshot_reference.kind",
          "base_mount_target_snapshot_reference.name", "base_mount_target_snapshot_reference.uuid",
          "current_mount_target_snapshot_reference.kind",
          "current_mount_target_snapshot_reference.name",
          "current_mount_target_snapshot_reference.uuid"}));
  Mount_target_snapshot_diff_input back;
  back.fromMultiPart(form, "req");
  EXPECT_EQ(back.toJson().serialize(), inc.toJson().serialize());
  EXPECT_TRUE(back.baseMountTargetSnapshotReferenceIsSet());
}

TEST(DiffRequest, ReadingEdgeCases) {
  // Missing current reference: added to the caller's value, read as empty.
  auto v = parse(R"({"base_mount_target_snapshot_reference":null})");
  Mount_target_snapshot_diff_input in;
  // The null base stays unset because it is optional. The missing current reference is inserted
  // and then read, and the reference's own required keys are added inside it as null; its optional
  // name is not.
  in.fromJson(v);
  EXPECT_FALSE(in.baseMountTargetSnapshotReferenceIsSet());
  ASSERT_TRUE(in.getCurrentMountTargetSnapshotReference());
  EXPECT_EQ(in.getCurrentMountTargetSnapshotReference()->getUuid(), "");
  EXPECT_EQ(v.at("current_mount_target_snapshot_reference").serialize(),
            R"({"kind":null,"uuid":null})");

  auto bad = parse(R"({"dont_use_dfs_namespace":1})");
  EXPECT_THROW(in.fromJson(bad), web::json::json_exception);
}

TEST(DiffReply, UuidListAndVersion) {
  // Entries that are not strings read as empty strings and keep their position, so the list has
  // three items. Code that uses the ids has to be ready for empty ones.
  auto v = parse(R"({"uuid_list":["d-1",3,null]})");
  Mount_target_snapshot_diff_output out;
  out.fromJson(v);
  EXPECT_EQ(out.getUuidList(), (std::vector<std::string>{"d-1", "", ""}));
  EXPECT_FALSE(out.uuidListIsSet());
  EXPECT_EQ(out.getApiVersion(), "");
  EXPECT_TRUE(v.at("api_version").is_null());

  auto reply =
      readNew<Mount_target_snapshot_diff_output>(R"({"api_version":"3.0","uuid_list":["d-1"]})");
  EXPECT_EQ(reply->toJson().serialize(), R"({"api_version":"3.0","uuid_list":["d-1"]})");

  auto form = std::make_shared<MultipartFormData>("b");
  // The whole list travels as one part, r.uuid_list, rather than as one part for each id.
  reply->toMultipart(form, "r");
  EXPECT_EQ(partNames(form), (std::vector<std::string>{"r.uuid_list", "r.api_version"}));
  Mount_target_snapshot_diff_output back;
  // A leftover entry in the target. The result holds d-1 alone, which shows that reading replaces
  // the list and does not append to it.
  back.getUuidList().push_back("stale");
  back.fromMultiPart(form, "r");
  EXPECT_EQ(back.getUuidList(), (std::vector<std::string>{"d-1"}));
  EXPECT_EQ(back.getApiVersion(), "3.0");

  auto notArray = parse(R"({"uuid_list":"d-1"})");
  EXPECT_THROW(out.fromJson(notArray), web::json::json_exception);
}

// ---- presence in every class of both families --------------------------------

// What a new instance writes shows which fields are required; the list reply
// metadata shows where "total_matches" sits among the parts.
TEST(SnapshotDiffFamilies, NewInstancesWriteOnlyRequiredMembers) {
  struct Case {
    const char* name;
    // Returning a ModelBase pointer lets one table hold many classes: each lambda's shared_ptr
    // converts to the base pointer, and toJson still runs the version of the class that was
    // created. The object is built when the loop calls make, not with the table.
    std::function<std::shared_ptr<ModelBase>()> make;
    const char* json;
  };
  // A required nested record shows as null and required text as an empty string, while {} means
  // nothing is required. The spec row lacks name though the def_status row has it, and uuid_list
  // is missing from diff_output because it is optional. A field that changes between required and
  // optional needs its row changed as well.
  const std::vector<Case> cases = {
      {"spec", [] { return std::make_shared<Mount_target_snapshot>(); }, R"({"resources":null})"},
      {"details", [] { return std::make_shared<Mount_target_snapshot_details>(); },
       R"({"mount_target_uuid":""})"},
      {"def_status", [] { return std::make_shared<Mount_target_snapshot_def_status>(); },
       R"({"name":"","resources":null})"},
      {"intent_input", [] { return std::make_shared<Mount_target_snapshot_intent_input>(); },
       R"({"api_version":"","metadata":null,"spec":null})"},
      {"intent_response", [] { return std::make_shared<Mount_target_snapshot_intent_response>(); },
       R"({"api_version":"","metadata":null})"},
      {"intent_resource", [] { return std::make_shared<Mount_target_snapshot_intent_resource>(); },
       R"({"metadata":null})"},
      {"list_intent_response",
       [] { return std::make_shared<Mount_target_snapshot_list_intent_response>(); },
       R"({"api_version":"","metadata":null})"},
      {"metadata", [] { return std::make_shared<Mount_target_snapshot_metadata>(); },
       R"({"kind":""})"},
      {"reference", [] { return std::make_shared<Mount_target_snapshot_reference>(); },
       R"({"kind":"","uuid":""})"},
      {"status", [] { return std::make_shared<Mount_target_snapshot_status>(); }, "{}"},
      {"list_metadata", [] { return std::make_shared<Mount_target_snapshot_list_metadata>(); },
       "{}"},
      {"list_metadata_output",
       [] { return std::make_shared<Mount_target_snapshot_list_metadata_output>(); }, "{}"},
      {"diff_input", [] { return std::make_shared<Mount_target_snapshot_diff_input>(); },
       R"({"current_mount_target_snapshot_reference":null})"},
      {"diff_output", [] { return std::make_shared<Mount_target_snapshot_diff_output>(); },
       R"({"api_version":""})"},
      {"diff_page", [] { return std::make_shared<Mount_target_snapshot_diff_tracking_output>(); },
       "{}"},
      {"object_info", [] { return std::make_shared<Object_info>(); }, "{}"},
      {"diff_metadata", [] { return std::make_shared<Mount_target_snapshot_diff_metadata>(); },
       R"({"kind":""})"},
      {"diff_reference", [] { return std::make_shared<Mount_target_snapshot_diff_reference>(); },
       R"({"kind":"","uuid":""})"},
      {"diff_status", [] { return std::make_shared<Mount_target_snapshot_diff_status>(); }, "{}"},
      {"diff_list_metadata",
       [] { return std::make_shared<Mount_target_snapshot_diff_list_metadata>(); }, "{}"},
      {"diff_list_metadata_output",
       [] { return std::make_shared<Mount_target_snapshot_diff_list_metadata_output>(); }, "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make()->toJson().serialize(), c.json);
  }

  Mount_target_snapshot_diff_list_metadata_output out;
  // The setters run as length, total, offset, but the parts come out as offset, total_matches,
  // length: toMultipart fixes the order, not the calls.
  out.setLength(20);
  out.setTotalMatches(75);
  out.setOffset(40);
  auto form = std::make_shared<MultipartFormData>("b");
  out.toMultipart(form, "");
  EXPECT_EQ(partNames(form), (std::vector<std::string>{"offset", "total_matches", "length"}));
}
