// Snapshot operations end to end: list (with its mount target filter), single
// read, creation with its wait, deletion with its wait. Requests, log lines,
// pauses and codes are checked exactly.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include <boost/optional/optional_io.hpp>

#include "ClientFixture.h"

using namespace std::chrono_literals;
using pemblor::test::ClientTest;
using pemblor::test::raised_by;
using pemblor::test::RecordedRequest;
using pemblor::test::Reply;
using pemblor::test::sorted;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Target as the service records it. Expected log lines use the full URL instead, built from
// service.baseUrl() plus "/mount_target_snapshots".
const std::string kSnapshots = "/api/pemblor/v3/mount_target_snapshots";

// A snapshot reply; `state` empty leaves the status out, `messages` is the
// JSON text of its "message_list" (omitted when empty).
std::string snapshot(const std::string& uuid, const std::string& state,
                     const std::string& messages = "") {
  std::string status;
  // An empty `state` also drops `messages`, because "message_list" sits inside "status".
  // snapshot("sn-1", "") gives
  // {"api_version":"3.0","metadata":{"kind":"mount_target_snapshot","uuid":"sn-1"}}.
  if (!state.empty()) {
    status = R"("status":{"state":")" + state +
             R"(","name":"s","resources":{"mount_target_uuid":"mt-1"})";
    if (!messages.empty()) status += R"(,"message_list":)" + messages;
    // The trailing comma relies on "api_version" following, which the return line puts there in
    // every case.
    status += "},";
  }
  // An empty `uuid` leaves the key out instead of writing "uuid":"", which is how the tests build
  // a reply that names no snapshot.
  std::string metadata = uuid.empty()
                             ? R"({"kind":"mount_target_snapshot"})"
                             : R"({"kind":"mount_target_snapshot","uuid":")" + uuid + R"("})";
  // Tests add a member in front by replacing the opening brace: "{\"unknown\":true," followed by
  // snapshot(...).substr(1). "status" comes before "api_version", so the text is not in key order
  // and log expectations pass it through sorted().
  return "{" + status + R"("api_version":"3.0","metadata":)" + metadata + "}";
}

const std::string kNotFound =
    R"({"message_list":[{"reason":"NOT_FOUND","message":"snapshot sn-1 not found"}]})";
// Exception text expected for kNotFound: the quoted reason, then the quoted message. A reply with
// a reason alone gives just the quoted reason, as the "INTERNAL" case below shows.
const std::string kNotFoundText = R"("NOT_FOUND". Message: "snapshot sn-1 not found")";

class SnapshotTest : public ClientTest {
 protected:
  // Methods in the order the service received the requests. Comparing the whole list proves both
  // what was sent and that nothing followed it.
  std::vector<std::string> methods() const {
    std::vector<std::string> result;
    for (const auto& r : service.requests()) result.push_back(r.method);
    return result;
  }
};

// ---- List ----

struct ListCase {
  // Doubles as the suffix of the generated test name, so it must be unique within the suite and
  // hold only letters, digits and underscores.
  const char* name;
  boost::optional<unsigned int> offset;
  boost::optional<unsigned int> length;
  // Owns the text, since the client takes an optional reference and something has to keep the
  // string alive during the call.
  boost::optional<std::string> mount_target;
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class SnapshotListTest : public SnapshotTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(SnapshotListTest, SendsTheBodyOfItsArguments) {
  // The reply has no "entities" member at all, and the test expects the model to turn that into an
  // empty list.
  service.reply("POST", kSnapshots + "/list",
                Reply::json(200, R"({"api_version":"3.0","metadata":{"total_matches":0}})"));
  const ListCase& c = GetParam();
  boost::optional<const std::string&> mount_target;
  // Assigning to an optional reference binds it to the case's own string without a copy. The case
  // outlives the call, so the reference stays valid.
  if (c.mount_target) mount_target = *c.mount_target;
  auto response = client().get_mount_target_snapshot(c.offset, c.length, mount_target);

  EXPECT_TRUE(response->getEntities().empty());
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kSnapshots + "/list");
  // Compared as text, so an argument that is not set must be absent from the body, not null, and
  // the members must come in the order filter, length, offset.
  EXPECT_EQ(requests[0].body, c.body);
  EXPECT_TRUE(log_has("INFO", "mount_target_snapshot list called with url: " + service.baseUrl() +
                                  "/mount_target_snapshots/list"));
}

// In "bits_kept" the offset 4294967295 is 2^32 - 1; its 32 bits read as a signed int are -1, which
// is what the body carries. "filter_only" puts a dot, an underscore, a hyphen, digits and both
// letter cases into the uuid to show that they are accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SnapshotListTest,
    ::testing::Values(ListCase{"none", boost::none, boost::none, boost::none, "{}"},
                      ListCase{"filter_only", boost::none, boost::none, std::string("mt-1._A9"),
                               R"({"filter":"mount_target_uuid==mt-1._A9"})"},
                      ListCase{"all", 5u, 20u, std::string("0f6e-22"),
                               R"({"filter":"mount_target_uuid==0f6e-22","length":20,"offset":5})"},
                      ListCase{"bits_kept", 4294967295u, boost::none, boost::none,
                               R"({"offset":-1})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnapshotTest, ListLogsTheReplyAsReceivedAndKeepsNullEntitiesEmpty) {
  const std::string reply =
      R"({"metadata":{"total_matches":2},"entities":[null,{"metadata":{"uuid":"sn-1","kind":"mount_target_snapshot"}}],"api_version":"3.0"})";
  service.reply("POST", kSnapshots + "/list", Reply::json(200, reply));
  // Three arguments select the list request; the single read further down takes just a uuid.
  auto response = client().get_mount_target_snapshot(boost::none, boost::none, boost::none);

  // A null entry keeps its place as a null pointer, so the size matches the reply and the second
  // entity stays at index 1. Code that walks the entities has to test each pointer before using
  // it.
  ASSERT_EQ(response->getEntities().size(), 2u);
  EXPECT_EQ(response->getEntities()[0], nullptr);
  EXPECT_EQ(response->getEntities()[1]->getMetadata()->getUuid(), "sn-1");
  // The reply was written with "metadata" ahead of "entities" and "uuid" ahead of "kind", so it is
  // put in key order before the comparison. The null entry must still be in the logged text.
  EXPECT_TRUE(log_has("INFO", "mount_target_snapshot list returned : " + sorted(reply)));
}

// The filter value cannot carry a second condition or any other syntax.
class SnapshotListFilterTest : public SnapshotTest,
                               public ::testing::WithParamInterface<std::string> {};

TEST_P(SnapshotListFilterTest, RefusesAUuidOutsideItsAlphabetBeforeAnyRequest) {
  const std::string uuid = GetParam();
  auto e = raised_by([&] {
    client().get_mount_target_snapshot(boost::none, boost::none,
                                       boost::optional<const std::string&>(uuid));
  });
  EXPECT_EQ(e.get_error_code(), PemblorError::INVALID_ARGUMENT);
  EXPECT_EQ(std::string(e.what()), "Invalid uuid: \"" + uuid + "\"");
  EXPECT_TRUE(log_has("ERROR", "Invalid uuid: \"" + uuid + "\""));
  EXPECT_TRUE(service.requests().empty());
  // The check has to run before the list call writes its URL line, so a refused uuid leaves no
  // trace of a request in the log either.
  EXPECT_FALSE(log_has("INFO", "mount_target_snapshot list called"));
}

// The empty string is refused and not taken as "no filter"; boost::none is the way to ask for
// that. Several values start with a valid "mt-1", so accepting a valid prefix is not enough, and
// the last one differs from a valid uuid by a final newline alone. "caf\xc3\xa9" ends in a
// two-byte UTF-8 letter.
INSTANTIATE_TEST_SUITE_P(Uuids, SnapshotListFilterTest,
                         ::testing::Values("", "mt-1;kind==x", "mt-1,name==*", "a b", "a==b",
                                           "mt\"1", "a~b", "caf\xc3\xa9", "mt-1\n"));

// ---- Single read ----

TEST_F(SnapshotTest, ReadsOneByUuidAndLogsTheReplyAsReceived) {
  const std::string reply = snapshot("sn-1", "COMPLETE");
  service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, reply));
  auto response = client().get_mount_target_snapshot(std::string("sn-1"));

  EXPECT_EQ(response->getStatus()->getState(), "COMPLETE");
  EXPECT_EQ(response->getMetadata()->getUuid(), "sn-1");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kSnapshots + "/sn-1");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_TRUE(log_has("INFO", "Get mount_target_snapshot called with url: " + service.baseUrl() +
                                  "/mount_target_snapshots/sn-1"));
  // `reply` starts with "status", hence sorted(): the line holds the reply's content, in key
  // order.
  EXPECT_TRUE(log_has("INFO", "Get mount_target_snapshot returned: " + sorted(reply)));
}

TEST_F(SnapshotTest, ReadWithoutStatusRaises256AfterItsErrorLine) {
  service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, R"({"api_version":"3.0"})"));
  auto e = raised_by([&] { client().get_mount_target_snapshot(std::string("sn-1")); });
  EXPECT_EQ(e.get_error_code(), PemblorError::SNAPSHOT_STATUS_NOT_FOUND);
  EXPECT_STREQ(e.what(), "GET_STATUS_NOT_FOUND");
  // The list must match to its end: the reply is logged first, the error line comes directly after
  // it, and nothing else follows. A reader of the log can thus see which reply lacked its status.
  EXPECT_THAT(
      messages_from(R"(Get mount_target_snapshot returned: {"api_version":"3.0"})"),
      ElementsAre(R"(Get mount_target_snapshot returned: {"api_version":"3.0"})",
                  "Get Mount_target_snapshot failed with exception : GET_STATUS_NOT_FOUND"));
  EXPECT_TRUE(
      log_has("ERROR", "Get Mount_target_snapshot failed with exception : GET_STATUS_NOT_FOUND"));
}

TEST_F(SnapshotTest, ReadAndDeleteEncodeTheUuidAsOnePathSegment) {
  // "/" becomes %2F and "?" becomes %3F. Left as they are, the first would split the uuid into two
  // path segments and the second would start a query string.
  service.reply("GET", kSnapshots + "/a%2Fb%3Fc", Reply::json(200, snapshot("x", "COMPLETE")));
  service.reply("DELETE", kSnapshots + "/a%2Fb%3Fc", Reply::json(202, "{}"));
  client().get_mount_target_snapshot(std::string("a/b?c"));
  client().delete_mount_target_snapshot("a/b?c", false);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, kSnapshots + "/a%2Fb%3Fc");
  EXPECT_EQ(requests[1].target, kSnapshots + "/a%2Fb%3Fc");

  // Dots are not changed by percent-encoding, so ".." would remain a path step to the parent. It
  // is refused instead of encoded.
  EXPECT_EQ(
      raised_by([&] { client().get_mount_target_snapshot(std::string("..")); }).get_error_code(),
      PemblorError::INVALID_ARGUMENT);
  // An empty uuid would leave a DELETE aimed at the collection path with no snapshot named. The
  // request count below stays at 2, so both refusals happen before anything is sent.
  EXPECT_EQ(raised_by([&] { client().delete_mount_target_snapshot("", true); }).get_error_code(),
            PemblorError::INVALID_ARGUMENT);
  EXPECT_EQ(service.requests().size(), 2u);
}

// ---- Creation ----

TEST_F(SnapshotTest, CreateSendsItsBodyLogsAndReturnsTheUuid) {
  // A member the model does not know is dropped from its view of the reply.
  const std::string reply = R"({"unknown":true,)" + snapshot("sn-9", "PENDING").substr(1);
  service.reply("POST", kSnapshots, Reply::json(202, reply));
  std::string uuid = client().create_mount_target_snapshot("mt-1", "daily \"1\"", "", false);

  EXPECT_EQ(uuid, "sn-9");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kSnapshots);
  // The quotes in the name are escaped, and the empty description is still sent as "" instead of
  // being left out.
  EXPECT_EQ(
      requests[0].body,
      R"({"api_version":"3.0","metadata":{"kind":"mount_target_snapshot"},)"
      R"("spec":{"description":"","name":"daily \"1\"","resources":{"mount_target_uuid":"mt-1"}}})");
  std::string url = service.baseUrl() + "/mount_target_snapshots";
  // Fixes the whole log sequence of a creation without a wait. The reply appears twice: first as
  // received, with its "unknown" member, then as the model writes it, without that member and in
  // key order.
  EXPECT_THAT(
      messages_from("Create mount_target_snapshot called with url : " + url),
      ElementsAre("Create mount_target_snapshot called with url : " + url,
                  "Create Mount_target_snapshot called with values : mount_target_uuid: mt-1, "
                  "snap_name: daily \"1\", snap_description: ",
                  "set_post_field_and_perform_request called with url: " + url,
                  "set_post_field_and_perform_request called with post field: " + requests[0].body,
                  "Perform Request called with url: " + url,
                  "set_post_field_and_perform_request response:\n " + reply,
                  "Create Mount_target_snapshot response" + sorted(snapshot("sn-9", "PENDING"))));
}

// An unset flag must act like false: the PENDING reply is accepted as it is, the uuid is returned,
// and there is neither a re-read nor a pause.
TEST_F(SnapshotTest, CreateWithoutWaitFlagDoesNotWait) {
  service.reply("POST", kSnapshots, Reply::json(202, snapshot("sn-9", "PENDING")));
  EXPECT_EQ(client().create_mount_target_snapshot("mt-1", "n", "d", boost::none), "sn-9");
  EXPECT_THAT(methods(), ElementsAre("POST"));
  EXPECT_TRUE(clock.pauses().empty());
}

// A reply that names no snapshot is a failed creation, whatever the wait flag.
class CreateWithoutUuidTest : public SnapshotTest,
                              public ::testing::WithParamInterface<boost::optional<bool>> {};

// With the flag set to true there would be no uuid to re-read, so the missing uuid has to be
// noticed before the wait starts. That is why the same single POST is expected for all three
// flags.
TEST_P(CreateWithoutUuidTest, Raises257WithoutFurtherRequests) {
  service.reply("POST", kSnapshots, Reply::json(202, snapshot("", "PENDING")));
  auto e = raised_by([&] { client().create_mount_target_snapshot("mt-1", "n", "d", GetParam()); });
  EXPECT_EQ(e.get_error_code(), PemblorError::SNAPSHOT_CREATE_FAILED);
  EXPECT_STREQ(e.what(), "Failed to create snapshot");
  // The logged text ends in a newline while the exception text does not, so the two cannot share
  // one expected string.
  EXPECT_TRUE(log_has("ERROR", "Failed to create snapshot\n"));
  EXPECT_THAT(methods(), ElementsAre("POST"));
  EXPECT_TRUE(clock.pauses().empty());
}

INSTANTIATE_TEST_SUITE_P(WaitFlags, CreateWithoutUuidTest,
                         ::testing::Values(boost::optional<bool>(), boost::optional<bool>(false),
                                           boost::optional<bool>(true)));

// The leading null and the position of the matching entry make the search step over empty entries
// and look past the first one. kOtherMessage is the counterpart that must lead to the general
// failure code.
const std::string kMaxSnapshots =
    R"([null,{"reason":"LIMIT","message":"Max snapshots (100) reached for share"}])";
const std::string kOtherMessage = R"([{"reason":"FAILED","message":"disk full"}])";

struct CreateWaitCase {
  const char* name;
  std::string create_reply;
  std::vector<std::string> rereads;  // replies of the re-reads; the last repeats
  // Also the number of pauses and of "Waiting" lines, since each re-read is preceded by one of
  // both.
  int reads;                         // re-reads expected
  PemblorError code;                 // NOT_SET: the creation succeeds
};

void PrintTo(const CreateWaitCase& c, std::ostream* os) { *os << c.name; }

class CreateWaitTest : public SnapshotTest, public ::testing::WithParamInterface<CreateWaitCase> {};

// The creation reply is judged first, so an end state there costs no re-read. Otherwise the client
// pauses 5 s, reads the snapshot and judges that reply, until COMPLETE, ERROR, a missing status or
// the last permitted read.
TEST_P(CreateWaitTest, ReReadsEvery5sUntilAnEndState) {
  const CreateWaitCase& c = GetParam();
  service.reply("POST", kSnapshots, Reply::json(202, c.create_reply));
  // Replies are queued in order and the last one repeats, which lets a single RUNNING entry serve
  // all 720 reads of the "reads_spent" cases.
  for (const auto& reply : c.rereads)
    service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, reply));

  auto create = [&] { return client().create_mount_target_snapshot("mt-1", "n", "d", true); };
  if (c.code == PemblorError::NOT_SET) {
    EXPECT_EQ(create(), "sn-1");
    EXPECT_FALSE(log_has("ERROR", "Failed to create snapshot"));
  } else {
    auto e = raised_by(create);
    EXPECT_EQ(e.get_error_code(), c.code);
    // A re-read without a status keeps the code raised by the single read and is not turned into a
    // creation failure, so the common text and error line are not checked for it.
    if (c.code != PemblorError::SNAPSHOT_STATUS_NOT_FOUND) {
      EXPECT_STREQ(e.what(), "Failed to create snapshot");
      EXPECT_TRUE(log_has("ERROR", "Failed to create snapshot\n"));
    }
  }
  // Equal counts of pauses and reads mean that no pause follows the final read. At the limit, 720
  // pauses of 5 s make one hour on the test clock.
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(c.reads, 5000ms));
  EXPECT_EQ(count_of("Waiting for state to move to COMPLETE"), c.reads);
  // One POST, then only re-reads: a failed creation removes nothing.
  auto requests = service.requests();
  // The cast avoids comparing a signed with an unsigned number; the added 1 is the POST.
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.reads) + 1);
  EXPECT_EQ(requests[0].method, "POST");
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target, kSnapshots + "/sn-1");
    EXPECT_EQ(requests[i].body, "");
  }
}

// A missing status is tolerated in the creation reply, where the wait simply begins, but ends the
// wait with an exception in a re-read. The message list is also consulted when the reads run out:
// "reads_spent_max_snapshots" is still RUNNING after 720 reads and yet gives the max-snapshots
// code. In "max_snapshots_in_create_reply_only" the ERROR re-read carries no messages, so the
// earlier list is ignored and the general code results.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CreateWaitTest,
    ::testing::Values(
        CreateWaitCase{
            "complete_at_once", snapshot("sn-1", "COMPLETE"), {}, 0, PemblorError::NOT_SET},
        CreateWaitCase{"error_at_once",
                       snapshot("sn-1", "ERROR", kOtherMessage),
                       {},
                       0,
                       PemblorError::SNAPSHOT_CREATE_FAILED},
        CreateWaitCase{"error_at_once_max_snapshots",
                       snapshot("sn-1", "ERROR", kMaxSnapshots),
                       {},
                       0,
                       PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS},
        CreateWaitCase{"no_status_then_complete",
                       snapshot("sn-1", ""),
                       {snapshot("sn-1", "PENDING"), snapshot("sn-1", "RUNNING"),
                        snapshot("sn-1", "COMPLETE")},
                       3,
                       PemblorError::NOT_SET},
        CreateWaitCase{"error_after_rereads",
                       snapshot("sn-1", "PENDING"),
                       {snapshot("sn-1", "PENDING"), snapshot("sn-1", "ERROR", kOtherMessage)},
                       2,
                       PemblorError::SNAPSHOT_CREATE_FAILED},
        // Only the last reply's messages count.
        CreateWaitCase{"max_snapshots_in_last_reply_only",
                       snapshot("sn-1", "PENDING", kOtherMessage),
                       {snapshot("sn-1", "ERROR", kMaxSnapshots)},
                       1,
                       PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS},
        CreateWaitCase{"max_snapshots_in_create_reply_only",
                       snapshot("sn-1", "PENDING", kMaxSnapshots),
                       {snapshot("sn-1", "ERROR")},
                       1,
                       PemblorError::SNAPSHOT_CREATE_FAILED},
        CreateWaitCase{"reads_spent",
                       snapshot("sn-1", "PENDING"),
                       {snapshot("sn-1", "RUNNING")},
                       720,
                       PemblorError::SNAPSHOT_CREATE_FAILED},
        CreateWaitCase{"reads_spent_max_snapshots",
                       snapshot("sn-1", "PENDING"),
                       {snapshot("sn-1", "RUNNING", kMaxSnapshots)},
                       720,
                       PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS},
        CreateWaitCase{"reread_without_status",
                       snapshot("sn-1", "PENDING"),
                       {snapshot("sn-1", "PENDING"), snapshot("sn-1", "")},
                       2,
                       PemblorError::SNAPSHOT_STATUS_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnapshotTest, CreateWaitLogsEachReReadAsTheModelSeesIt) {
  service.reply("POST", kSnapshots, Reply::json(202, snapshot("sn-1", "PENDING")));
  const std::string reread = R"({"unknown":true,)" + snapshot("sn-1", "COMPLETE").substr(1);
  service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, reread));
  client().create_mount_target_snapshot("mt-1", "n", "d", true);

  std::string url = service.baseUrl() + "/mount_target_snapshots/sn-1";
  // The wait goes through the ordinary single read, whose lines appear between the "Waiting" line
  // and the wait's own response line. The read logs "unknown" as received; the response line comes
  // from the model and lacks it. COMPLETE ends the wait, so the list stops there.
  EXPECT_THAT(messages_from("Waiting for state to move to COMPLETE"),
              ElementsAre("Waiting for state to move to COMPLETE",
                          "Get mount_target_snapshot called with url: " + url,
                          "Perform Request called with url: " + url,
                          "Get mount_target_snapshot returned: " + sorted(reread),
                          "Get snapshot response : " + sorted(snapshot("sn-1", "COMPLETE"))));
}

// An instant the JSON library cannot write again (past the end of year 9999)
// reads as the default date-time, so the model's view of a reply can always
// be written.
TEST_F(SnapshotTest, CreateWithUnwritableDatesReturnsTheUuid) {
  // Puts the new member directly behind the opening brace of "metadata", giving for example
  // "metadata":{"creation_time":"...","kind":.... The reply must contain that brace, and the comma
  // is valid because "kind" follows in each reply made by snapshot().
  auto with_time = [](const std::string& reply, const std::string& key, const std::string& time) {
    std::string metadata = R"("metadata":{)";
    std::string text = reply;
    text.insert(text.find(metadata) + metadata.size(), "\"" + key + "\":\"" + time + "\",");
    return text;
  };
  // One hour behind UTC, 23:59:59 on the last day of 9999 is 00:59:59 UTC on 1 January 10000, just
  // past the range.
  service.reply("POST", kSnapshots,
                Reply::json(202, with_time(snapshot("sn-1", "PENDING"), "creation_time",
                                           "9999-12-31T23:59:59-01:00")));
  // Second 60 rolls over into year 10000 too. Using another key here covers both date members, one
  // in the creation reply and one in a re-read.
  service.reply("GET", kSnapshots + "/sn-1",
                Reply::json(200, with_time(snapshot("sn-1", "COMPLETE"), "last_update_time",
                                           "9999-12-31T23:59:60Z")));

  EXPECT_EQ(client().create_mount_target_snapshot("mt-1", "n", "d", true), "sn-1");
  // 1601-01-01T00:00:00Z is how the JSON library's datetime writes its zero value. The rest of the
  // reply must survive unchanged around it.
  EXPECT_TRUE(logged("INFO", "Create Mount_target_snapshot response" +
                                 sorted(with_time(snapshot("sn-1", "PENDING"), "creation_time",
                                                  "1601-01-01T00:00:00Z"))));
  EXPECT_TRUE(logged("INFO", "Get snapshot response : " +
                                 sorted(with_time(snapshot("sn-1", "COMPLETE"), "last_update_time",
                                                  "1601-01-01T00:00:00Z"))));
}

// An error reply to the POST itself keeps the code and text of the transport. It is not rewritten
// as SNAPSHOT_CREATE_FAILED, and the creation's own error line must not appear, although a wait
// was requested.
TEST_F(SnapshotTest, CreateFailuresOfTheTransportPassUnchanged) {
  service.reply("POST", kSnapshots,
                Reply::json(409, R"({"message_list":[{"reason":"CONFLICT","message":"busy"}]})"));
  auto e = raised_by([&] { client().create_mount_target_snapshot("mt-1", "n", "d", true); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_STREQ(e.what(), R"("CONFLICT". Message: "busy")");
  EXPECT_FALSE(log_has("ERROR", "Failed to create snapshot"));
}

// ---- Deletion ----

TEST_F(SnapshotTest, DeleteWithoutWaitSendsOneBodilessDeleteAndDiscardsItsReply) {
  for (boost::optional<bool> wait : {boost::optional<bool>(), boost::optional<bool>(false)}) {
    // Both passes share one service, so the record is cleared to let each pass expect exactly one
    // request.
    service.clearRequests();
    service.reply("DELETE", kSnapshots + "/sn-1", Reply::json(202, R"({"task":"secret-reply"})"));
    EXPECT_TRUE(client().delete_mount_target_snapshot("sn-1", wait));
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, kSnapshots + "/sn-1");
    EXPECT_EQ(requests[0].body, "");
  }
  EXPECT_TRUE(log_has("INFO", "Delete mount_target_snapshot called with url: " + service.baseUrl() +
                                  "/mount_target_snapshots/sn-1"));
  // The marker exists so that the log can be searched for it: the body of the DELETE reply must
  // not be written at any level.
  EXPECT_THAT(log_text(), ::testing::Not(HasSubstr("secret-reply")));
  EXPECT_TRUE(clock.pauses().empty());
}

// A failure of the DELETE itself goes to the caller unchanged, unlike a failure of a re-read,
// which the wait interprets as either success or SNAPSHOT_DELETE_FAILED.
TEST_F(SnapshotTest, DeleteThatFailsSendsNoReRead) {
  service.reply("DELETE", kSnapshots + "/sn-1",
                Reply::json(500, R"({"message_list":[{"reason":"INTERNAL"}]})"));
  auto e = raised_by([&] { client().delete_mount_target_snapshot("sn-1", true); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_STREQ(e.what(), R"("INTERNAL")");
  EXPECT_THAT(methods(), ElementsAre("DELETE"));
}

struct DeleteWaitCase {
  const char* name;
  // Each of these reads is followed by one "Waiting" line and one 500 ms pause, so this number
  // drives three expectations.
  int still_there;  // successful re-reads before the final one
  Reply final_reply;
  std::string failure_text;                             // what() of the final re-read's failure
  PemblorError code;                                    // NOT_SET: deleted
  std::vector<std::chrono::milliseconds> extra_pauses;  // retry pauses of the final re-read
  // libcurl itself resends once a request whose reused connection was reset.
  std::size_t extra_gets = 0;
};

void PrintTo(const DeleteWaitCase& c, std::ostream* os) { *os << c.name; }

class DeleteWaitTest : public SnapshotTest, public ::testing::WithParamInterface<DeleteWaitCase> {};

// Here a failing read is what ends the wait. After the DELETE the snapshot is read immediately; as
// long as that succeeds the client pauses 500 ms and reads again. The failure then decides the
// result: in the cases below, a text containing NOT_FOUND means deleted, and the others give
// SNAPSHOT_DELETE_FAILED.
TEST_P(DeleteWaitTest, ReReadsAtOnceThenEvery500msUntilTheReadFails) {
  const DeleteWaitCase& c = GetParam();
  service.reply("DELETE", kSnapshots + "/sn-1", Reply::json(202, "{}"));
  // With 0 successful reads nothing is queued here, so the final reply answers the very first
  // re-read.
  if (c.still_there > 0) {
    service.reply("GET", kSnapshots + "/sn-1",
                  Reply::json(200, snapshot("sn-1", "DELETING")).times(c.still_there));
  }
  service.reply("GET", kSnapshots + "/sn-1", c.final_reply);

  auto remove = [&] { return client().delete_mount_target_snapshot("sn-1", true); };
  if (c.code == PemblorError::NOT_SET) {
    EXPECT_TRUE(remove());
  } else {
    auto e = raised_by(remove);
    EXPECT_EQ(e.get_error_code(), c.code);
    // The caller gets this general text; the cause of the failed read is found in the log alone.
    EXPECT_STREQ(e.what(), "Failed to delete snapshot");
  }
  // "not_found_after_two_reads" expects {500ms, 500ms} and 2 + 1 = 3 GETs. "transfer_failure"
  // expects {1000ms}, the transport's own retry pause, and 0 + 1 + 1 = 2 GETs.
  auto pauses = std::vector<std::chrono::milliseconds>(c.still_there, 500ms);
  pauses.insert(pauses.end(), c.extra_pauses.begin(), c.extra_pauses.end());
  EXPECT_EQ(clock.pauses(), pauses);
  EXPECT_EQ(count_of("Waiting for snapshot to get deleted\n"), c.still_there);
  EXPECT_EQ(service.requests("GET", kSnapshots + "/sn-1").size(),
            static_cast<std::size_t>(c.still_there) + 1 + c.extra_gets);

  // The failure of the last read is logged at ERROR also when it means success.
  std::string failed = "Delete mount_target_snapshot failed with exception : " + c.failure_text;
  EXPECT_TRUE(log_has("ERROR", failed));
  auto tail = messages_from(failed);
  // The failure line must be followed by the outcome and nothing more.
  ASSERT_EQ(tail.size(), 2u);
  // No newline at the end of the failure text here, whereas a wait that runs out of reads logs the
  // same words with one.
  EXPECT_EQ(tail[1], c.code == PemblorError::NOT_SET ? "Snapshot successfully deleted"
                                                     : "Failed to delete snapshot");
  if (c.code == PemblorError::NOT_SET) {
    EXPECT_TRUE(log_has("INFO", "Snapshot successfully deleted"));
  } else {
    EXPECT_TRUE(log_has("ERROR", "Failed to delete snapshot"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DeleteWaitTest,
    ::testing::Values(DeleteWaitCase{"not_found_at_once",
                                     0,
                                     Reply::json(404, kNotFound),
                                     kNotFoundText,
                                     PemblorError::NOT_SET,
                                     {}},
                      DeleteWaitCase{"not_found_after_two_reads",
                                     2,
                                     Reply::json(404, kNotFound),
                                     kNotFoundText,
                                     PemblorError::NOT_SET,
                                     {}},
                      // A re-read without "status" raises 256, whose text names NOT_FOUND.
                      DeleteWaitCase{"reread_without_status",
                                     1,
                                     Reply::json(200, R"({"api_version":"3.0"})"),
                                     "GET_STATUS_NOT_FOUND",
                                     PemblorError::NOT_SET,
                                     {}},
                      DeleteWaitCase{
                          "other_error_reply",
                          1,
                          Reply::json(500, R"({"message_list":[{"reason":"INTERNAL_ERROR"}]})"),
                          R"("INTERNAL_ERROR")",
                          PemblorError::SNAPSHOT_DELETE_FAILED,
                          {}},
                      DeleteWaitCase{"transfer_failure",
                                     0,
                                     Reply::reset(),
                                     "Failed to perform curl request",
                                     PemblorError::SNAPSHOT_DELETE_FAILED,
                                     {1000ms},
                                     1}),
    [](const auto& info) { return std::string(info.param.name); });

// The transfer succeeds with code 200 and the failure arises while parsing, yet the wait treats it
// like any other failed read. The text after the prefix comes from the JSON library, so it is not
// compared.
TEST_F(SnapshotTest, DeleteWaitReplyThatIsNotJsonGives259) {
  service.reply("DELETE", kSnapshots + "/sn-1", Reply::json(202, "{}"));
  service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, "<html>"));
  auto e = raised_by([&] { client().delete_mount_target_snapshot("sn-1", true); });
  EXPECT_EQ(e.get_error_code(), PemblorError::SNAPSHOT_DELETE_FAILED);
  EXPECT_TRUE(log_has("ERROR", "Delete mount_target_snapshot failed with exception : "));
}

// The snapshot stays in DELETING, as the one queued reply repeats. The wait gives up after 60
// reads, 30 s on the test clock.
TEST_F(SnapshotTest, DeleteWaitThatSpendsItsReReadsGives258) {
  service.reply("DELETE", kSnapshots + "/sn-1", Reply::json(202, "{}"));
  const std::string reply = snapshot("sn-1", "DELETING");
  service.reply("GET", kSnapshots + "/sn-1", Reply::json(200, reply));
  auto e = raised_by([&] { client().delete_mount_target_snapshot("sn-1", true); });

  EXPECT_EQ(e.get_error_code(), PemblorError::SNAPSHOT_DELETE_TIMED_OUT);
  // Same text as for SNAPSHOT_DELETE_FAILED, so callers can tell a timeout from a failed read by
  // the error code only.
  EXPECT_STREQ(e.what(), "Failed to delete snapshot");
  // As many pauses as reads although the first read comes at once: a pause follows each read, the
  // last included. The creation wait pauses before reading instead.
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(60, 500ms));
  EXPECT_EQ(service.requests("GET", kSnapshots + "/sn-1").size(), 60u);
  EXPECT_EQ(count_of("Delete mount_target_snapshot response:\n " + sorted(reply)), 60);
  EXPECT_EQ(count_of("Waiting for snapshot to get deleted\n"), 60);
  auto messages = log_messages();
  EXPECT_EQ(messages.back(), "Failed to delete snapshot\n");
  EXPECT_TRUE(log_has("ERROR", "Failed to delete snapshot\n"));
  // Each read succeeded, so the line that reports a failed read must be missing.
  EXPECT_FALSE(log_has("ERROR", "Delete mount_target_snapshot failed with exception"));
}

}  // namespace
