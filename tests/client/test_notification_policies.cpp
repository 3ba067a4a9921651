// Notification policy operations over HTTPS in virtual time: exact requests
// and bodies, the standard output line, log lines, the read's failure codes,
// the deletion wait and the state wait of creation and update.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientFixture.h"

using namespace std::chrono_literals;
using pemblor::test::ClientOptions;
using pemblor::test::ClientTest;
using pemblor::test::json_error;
using pemblor::test::raised_by;
using pemblor::test::ref;
using pemblor::test::Reply;
using pemblor::test::sorted;
using ::testing::HasSubstr;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;
using Pauses = std::vector<std::chrono::milliseconds>;

// The default uuid of policy(). The np-1 paths in the tests below spell it out as a literal, so a
// change here has to be made in them too.
const std::string kUuid = "np-1";
const std::string kNotFoundBody = R"({"message_list":[{"reason":"NOT_FOUND","message":"gone"}]})";
// The text the client is expected to build from kNotFoundBody: the quoted reason, then the quoted
// message. Reason NOT_FOUND and message gone become "NOT_FOUND". Message: "gone". Tests compare
// what() and log lines with it in full, so body and text must change together.
const std::string kNotFoundText = R"("NOT_FOUND". Message: "gone")";
const std::string kServerErrorBody =
    R"({"message_list":[{"reason":"INTERNAL_ERROR","message":"boom"}]})";
const std::string kServerErrorText = R"("INTERNAL_ERROR". Message: "boom")";
// Holds three empty lists and neither all_mount_targets nor mount_target_reference_list. The
// update case for a policy without the flag relies on that absence, so adding the flag here would
// change what that case tests.
const std::string kEmptyResources =
    R"({"file_operation_list":[],"partner_server_reference_list":[],"protocol_type_list":[]})";

// A reply for one policy. `state`: "nostatus" gives a reply without "status",
// "nostate" a status without "state"; "404", "500" and "reset" give those
// failures instead of a policy.
Reply policy(const std::string& state, const std::string& uuid = kUuid) {
  // The failure words are tested before a body is built, so they cannot double as policy states. A
  // word not singled out in this function goes into status.state as it stands, for example PENDING
  // or RUNNING.
  if (state == "404") return Reply::json(404, kNotFoundBody);
  if (state == "500") return Reply::json(500, kServerErrorBody);
  if (state == "reset") return Reply::reset();
  // The object is left open here and closed at the return, which lets the status be appended in
  // between. The uuid goes in without JSON escaping, so it must not contain a quote or a
  // backslash.
  std::string body = R"({"api_version":"3.0","metadata":{"kind":"notification_policy","uuid":")" +
                     uuid + R"("},"spec":{"name":"p","resources":)" + kEmptyResources + "}";
  // Two of the words end up in neither of the plain outcomes: nostate adds a status holding just a
  // name, while nostatus fails both conditions and leaves the body without the key. The wait tests
  // need these apart, since a re-read accepts the first and fails on the second.
  if (state == "nostate")
    body += R"(,"status":{"name":"p"})";
  else if (state != "nostatus")
    body += R"(,"status":{"name":"p","state":")" + state + R"("})";
  return Reply::json(200, body + "}");
}

// Successive replies of one path; the last repeats.
struct Step {
  // Passed to policy(), so it may be a policy state or one of that function's special words.
  std::string state;
  // How often this reply is served before the next step takes over. For the last step it is a
  // minimum: the single PENDING of the still_there case answers 60 reads.
  unsigned times;
};

class NotificationPolicyTest : public ClientTest {
 protected:
  // Queues the steps in the order given, behind replies already queued for the same method and
  // path. The uuid argument of policy() is left out, so the scripted policies carry kUuid.
  void script(const std::string& method, const std::string& path, const std::vector<Step>& steps) {
    for (const auto& step : steps)
      service.reply(method, path, policy(step.state).times(step.times));
  }
};

// ---- list -------------------------------------------------------------------

struct ListCase {
  // Becomes the test's suffix through the lambda at the instantiation. GoogleTest requires such
  // names to be unique within the instantiation and made of letters, digits and underscores, which
  // holds for the other case tables as well.
  const char* name;
  // boost::none leaves the key out of the request body, whereas 0 is a real value and is sent.
  boost::optional<unsigned int> offset;
  boost::optional<unsigned int> length;
  // Compared as a string, so key order counts: length comes before offset although the call takes
  // offset first.
  std::string body;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages. Without it the struct would be shown as raw bytes. The other case structs have
// an overload for the same reason.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyListTest : public NotificationPolicyTest,
                                   public ::testing::WithParamInterface<ListCase> {};

// Makes one list call per pair of bounds and checks three things: the loaded reply, the single
// POST with its exact body, and the two log lines. The reply holds a null entity on purpose, which
// must keep its place as a null pointer instead of being skipped or failing the load.
TEST_P(NotificationPolicyListTest, SendsOnlyTheGivenBoundsAndReturnsTheReply) {
  service.reply(
      "POST", api("/notification_policies/list"),
      Reply::json(
          200,
          R"({"api_version":"3.0","entities":[{"metadata":{"kind":"notification_policy","uuid":"a"}},null]})"));
  auto response = client().get_notification_policy(GetParam().offset, GetParam().length);

  // ASSERT leaves the test when the count is wrong, which keeps the indexing below within the
  // vector.
  ASSERT_EQ(response->getEntities().size(), 2u);
  EXPECT_EQ(response->getEntities()[0]->getMetadata()->getUuid(), "a");
  EXPECT_EQ(response->getEntities()[1], nullptr);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/pemblor/v3/notification_policies/list");
  EXPECT_EQ(requests[0].body, GetParam().body);
  EXPECT_TRUE(logged(
      "INFO", "Get notification_policies called with url: " + url("/notification_policies/list")));
  // Logged after loading: the "metadata" that the reply lacked shows as null.
  EXPECT_TRUE(logged(
      "INFO",
      "Get notification_policies response:\n " +
          sorted(
              R"({"api_version":"3.0","entities":[{"metadata":{"kind":"notification_policy","uuid":"a"}},null],"metadata":null})")));
}

// The both case uses offset 0 to show that zero is not mistaken for an absent bound. In the last
// case 2147483648 is 2^31, whose 32 bits read as signed are -2147483648, and 4294967295 has all 32
// bits set, which reads as -1.
INSTANTIATE_TEST_SUITE_P(Bounds, NotificationPolicyListTest,
                         ::testing::Values(ListCase{"none", boost::none, boost::none, "{}"},
                                           ListCase{"both", 0u, 20u, R"({"length":20,"offset":0})"},
                                           ListCase{"length_only", boost::none, 5u,
                                                    R"({"length":5})"},
                                           // Stored bit for bit in the signed 32-bit fields.
                                           ListCase{"beyond_int32", 2147483648u, 4294967295u,
                                                    R"({"length":-1,"offset":-2147483648})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the single read, the list does not turn failures into a code of its own. An error reply
// keeps HTTP_ERROR_REPLY with the server's reason and message, and an unparsable body lets the
// JSON library's exception through.
TEST_F(NotificationPolicyTest, ListFailuresPassThroughUnchanged) {
  service.reply("POST", api("/notification_policies/list"), Reply::json(500, kServerErrorBody));
  auto e = raised_by([&] { client().get_notification_policy(boost::none, boost::none); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), kServerErrorText);

  // Queued behind the 500 reply, which the first call has used up, so the second call gets this
  // one. The JSON exception is not the client's own type and is therefore checked with
  // EXPECT_THROW instead of raised_by.
  service.reply("POST", api("/notification_policies/list"), Reply::json(200, "not json"));
  EXPECT_THROW(client().get_notification_policy(boost::none, boost::none),
               web::json::json_exception);
}

// ---- single read ------------------------------------------------------------

TEST_F(NotificationPolicyTest, ReadSendsOneGetWithTheUuidAsOnePathSegment) {
  // The uuid contains a space and a slash, the two characters that show whether it is escaped.
  // They must be sent as %20 and %2F; a bare slash would split the uuid into two path segments and
  // address something else. The reply's metadata still carries the plain form.
  service.reply("GET", api("/notification_policies/a%20b%2Fc"), policy("COMPLETE", "a b/c"));
  auto response = client().get_notification_policy("a b/c");

  // Stops the test before getStatus() is dereferenced on a reply whose status was not loaded.
  ASSERT_TRUE(response->statusIsSet());
  EXPECT_EQ(response->getStatus()->getState(), "COMPLETE");
  EXPECT_EQ(response->getMetadata()->getUuid(), "a b/c");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/pemblor/v3/notification_policies/a%20b%2Fc");
  EXPECT_EQ(requests[0].body, "");
  std::string target = url("/notification_policies/a%20b%2Fc");
  expect_in_order(
      {"Get notification_policies called with url: " + target,
       "Perform Request called with url: " + target,
       "Get notification_policies response:\n " + sorted(policy("COMPLETE", "a b/c").body)});
}

// Every failure of the request or of reading its reply is raised as 768 with
// the failure's own text; the original code is not seen.
struct ReadFailureCase {
  // Name of the case, used for the test suffix and by PrintTo.
  const char* name;
  Reply reply;
  // Expected twice, word for word: as what() of the raised exception and at the end of the ERROR
  // log line.
  std::string text;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyReadFailureTest : public NotificationPolicyTest,
                                          public ::testing::WithParamInterface<ReadFailureCase> {};

// Whatever goes wrong, the caller sees one code, so the text is the one thing left that tells the
// failures apart. The same text has to reach the log at ERROR level.
TEST_P(NotificationPolicyReadFailureTest, IsRaisedAs768WithTheSameText) {
  service.reply("GET", api("/notification_policies/np-1"), GetParam().reply);
  auto e = raised_by([&] { client().get_notification_policy(kUuid); });
  EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_READ_FAILED);
  EXPECT_EQ(std::string(e.what()), GetParam().text);
  EXPECT_TRUE(
      logged("ERROR", "Get notification_policies failed with exception " + GetParam().text));
}

// The cases fail at successive stages: the error reply, the transfer, the parsing, and then the
// loading of the model. The last two replies are valid JSON and are rejected just for their shape,
// one with the number 5 where a list belongs, the other with a spec that lacks resources.
INSTANTIATE_TEST_SUITE_P(
    Failures, NotificationPolicyReadFailureTest,
    ::testing::Values(
        ReadFailureCase{"error_reply", Reply::json(404, kNotFoundBody), kNotFoundText},
        ReadFailureCase{"transfer_failure", Reply::reset(), "Failed to perform curl request"},
        ReadFailureCase{"not_json", Reply::json(200, "not json"), json_error("not json")},
        ReadFailureCase{"wrong_type_while_loading",
                        Reply::json(200, R"({"status":{"name":"p","message_list":5}})"),
                        "not an array"},
        ReadFailureCase{"spec_without_resources",
                        Reply::json(200, R"({"status":{"name":"p"},"spec":{"name":"p"}})"),
                        "not an array"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing status and a null one are treated alike. This failure has its own code, not the 768 of
// the other read failures, so callers can tell a policy without status from a read that went
// wrong.
TEST_F(NotificationPolicyTest, ReadWithoutStatusRaises769) {
  for (std::string body : {R"({"api_version":"3.0"})", R"({"api_version":"3.0","status":null})"}) {
    SCOPED_TRACE(body);
    // Drops both the scripted replies and the recorded requests. Without it the first body would
    // still be queued for this path when the second pass adds its own.
    service.clear();
    service.reply("GET", api("/notification_policies/np-1"), Reply::json(200, body));
    auto e = raised_by([&] { client().get_notification_policy(kUuid); });
    EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_STATUS_NOT_FOUND);
    EXPECT_STREQ(e.what(), "GET_STATUS_NOT_FOUND");
  }
  // The log is not emptied by service.clear(), so the lines of both passes add up to 2.
  EXPECT_EQ(count_of("Get notification_policies failed with exception GET_STATUS_NOT_FOUND"), 2);
  // Logged before loading: the required "metadata" that loading adds is not shown.
  EXPECT_TRUE(logged(
      "INFO", "Get notification_policies response:\n " + std::string(R"({"api_version":"3.0"})")));
  // count_of looks at the text alone; this check adds that the line is written at ERROR level.
  EXPECT_TRUE(
      logged("ERROR", "Get notification_policies failed with exception GET_STATUS_NOT_FOUND"));
}

// An empty uuid would name the collection instead of one policy.
TEST_F(NotificationPolicyTest, EmptyUuidIsRefusedBeforeAnyRequest) {
  // The remaining arguments are empty lists and absent options, which other tests pass
  // successfully, so the empty uuid is what gets refused. Deletion and update also ask to wait,
  // which shows that the refusal comes ahead of the wait as well.
  CurlClient& c = client();
  const Strings none;
  std::vector<std::function<void()>> calls = {[&] { c.get_notification_policy(std::string()); },
                                              [&] { c.delete_notification_policy("", true); },
                                              [&] {
                                                c.update_notification_policy(
                                                    "", none, none, {}, {}, boost::none,
                                                    boost::none, boost::none, boost::none, true);
                                              }};
  // No reply is scripted, because none of the calls may get as far as sending. The check after the
  // loop covers the three of them together, including the current read that an update would
  // otherwise start with.
  for (const auto& call : calls) {
    EXPECT_EQ(raised_by(call).get_error_code(), PemblorError::INVALID_ARGUMENT);
  }
  EXPECT_TRUE(service.requests().empty());
}

// ---- deletion ---------------------------------------------------------------

TEST_F(NotificationPolicyTest, DeletionWithoutWaitingSendsOneDeleteAndReturnsTrue) {
  // The body is deliberately not JSON: deletion returns true for a 200 reply without parsing it.
  // This one reply answers both passes of the loop, since the last reply of a path repeats.
  service.reply("DELETE", api("/notification_policies/np-1"), Reply::json(200, "not json"));
  // An absent flag and an explicit false must behave the same, namely without a wait.
  for (boost::optional<bool> wait : {boost::optional<bool>(), boost::optional<bool>(false)}) {
    // Empties the request record but keeps the scripted reply, unlike service.clear(). That is why
    // the reply can be set once, ahead of the loop, while the count of 1 still holds in both
    // passes.
    service.clearRequests();
    EXPECT_TRUE(client().delete_notification_policy(kUuid, wait));
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, "/api/pemblor/v3/notification_policies/np-1");
    EXPECT_EQ(requests[0].body, "");
  }
  EXPECT_TRUE(clock.pauses().empty());
  EXPECT_TRUE(logged("INFO", "Delete notification_policies called with url: " +
                                 url("/notification_policies/np-1")));
  // The wait logs this line once when it starts, however many re-reads follow, so a count of 0
  // shows that it was not entered.
  EXPECT_EQ(count_of("Wait for snapshot to be done"), 0);
}

// Waiting is requested, yet a refused DELETE must end the call at once. No GET may follow, because
// re-reading a policy whose deletion was rejected would just run into the time-out and hide the
// real error.
TEST_F(NotificationPolicyTest, DeletionErrorReplyRaisesCode3BeforeAnyWait) {
  service.reply("DELETE", api("/notification_policies/np-1"), Reply::json(500, kServerErrorBody));
  auto e = raised_by([&] { client().delete_notification_policy(kUuid, true); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(service.requests("GET", api("/notification_policies/np-1")).size(), 0u);
}

struct DeleteCase {
  const char* name;
  // Replies to the GETs that follow the DELETE. Those that return a policy must use the state
  // PENDING, because the test counts log lines containing exactly that body.
  std::vector<Step> rereads;
  // Number of single reads the client makes, including a last one that fails. Requests on the wire
  // can be more.
  std::size_t reads;
  // Pauses expected on the virtual clock, in order and with their lengths, so the 60-read cases
  // take no real waiting time.
  Pauses pauses;
  PemblorError code;         // NOT_SET: the deletion succeeds
  std::string failure_text;  // what the last re-read failed with; "" when none did
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyDeleteWaitTest : public NotificationPolicyTest,
                                         public ::testing::WithParamInterface<DeleteCase> {};

// The wait treats a failing read as its end and then judges the reason: NOT_FOUND or a missing
// status means the policy is gone and the deletion succeeded, another failure raises
// DELETE_FAILED. If 60 reads still find the policy, the call raises DELETE_TIMED_OUT.
TEST_P(NotificationPolicyDeleteWaitTest, ReReadsUntilTheReadFailsOrTheReadsAreSpent) {
  const auto& c = GetParam();
  service.reply("DELETE", api("/notification_policies/np-1"), Reply::json(200, "{}"));
  script("GET", api("/notification_policies/np-1"), c.rereads);

  if (c.code == PemblorError::NOT_SET) {
    EXPECT_TRUE(client().delete_notification_policy(kUuid, true));
    EXPECT_TRUE(logged("INFO", "policy successfully deleted"));
  } else {
    auto e = raised_by([&] { client().delete_notification_policy(kUuid, true); });
    EXPECT_EQ(e.get_error_code(), c.code);
    // Both failures carry the same text, so the error code and the level of the log line are what
    // distinguish them.
    EXPECT_STREQ(e.what(), "Failed to delete policy");
    // The time-out is an ERROR line; a read that failed otherwise ends at INFO.
    bool timed_out = c.code == PemblorError::NOTIFICATION_POLICY_DELETE_TIMED_OUT;
    // Checked in both directions: the line must be present at the expected level and absent at the
    // other one.
    EXPECT_TRUE(logged(timed_out ? "ERROR" : "INFO", "Failed to delete policy"));
    EXPECT_FALSE(logged(timed_out ? "INFO" : "ERROR", "Failed to delete policy"));
  }

  // Re-reads are counted on the client's side: libcurl itself repeats a request
  // once when a reused connection dies under it.
  EXPECT_EQ(
      count_of("Get notification_policies called with url: " + url("/notification_policies/np-1")),
      static_cast<long>(c.reads));
  auto requests = service.requests();
  // One DELETE plus the re-reads is the lower bound. An exact count would make the test fail
  // whenever libcurl repeats a request, so the loop below checks the kind and target of whatever
  // followed the DELETE.
  ASSERT_GE(requests.size(), c.reads + 1);
  EXPECT_EQ(requests[0].method, "DELETE");
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target, "/api/pemblor/v3/notification_policies/np-1");
  }
  EXPECT_EQ(clock.pauses(), c.pauses);
  EXPECT_EQ(count_of("Wait for snapshot to be done"), 1);
  // Reads that returned a policy, which excludes a last read that failed. With 3 reads ending in a
  // 404 this gives 3 - 1 = 2; when the time-out is reached without a failure it gives 60 - 0 = 60.
  long found = static_cast<long>(c.reads) - (c.failure_text.empty() ? 0 : 1);
  EXPECT_EQ(count_of("Get policy response: " + policy("PENDING").body), found);
  EXPECT_EQ(count_of("Waiting for policy to get deleted"), found);
  // The failure is logged twice, first by the read and then by the deletion that called it, both
  // with the same text. In the time-out case no read failed, so there is nothing to look for.
  if (!c.failure_text.empty()) {
    expect_in_order({"Get notification_policies failed with exception " + c.failure_text,
                     "Delete notification_policies failed with exception: " + c.failure_text});
    EXPECT_TRUE(
        logged("ERROR", "Delete notification_policies failed with exception: " + c.failure_text));
  }
}

// Marks the rows of the table below in which deletion returns true instead of raising.
const PemblorError kOk = PemblorError::NOT_SET;

// A pause follows a read that still found the policy, so 59 such reads and a 404 give 60 reads but
// 59 pauses. When the 60th read finds it too there are 60 pauses, 60 x 500 ms = 30 s of virtual
// time. The 1000 ms entry comes from the transfer layer, not from this wait.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NotificationPolicyDeleteWaitTest,
    ::testing::Values(
        // The first re-read follows the DELETE at once.
        DeleteCase{"gone_at_once", {{"404", 1}}, 1, {}, kOk, kNotFoundText},
        DeleteCase{"gone_after_two_reads",
                   {{"PENDING", 2}, {"404", 1}},
                   3,
                   Pauses(2, 500ms),
                   kOk,
                   kNotFoundText},
        // A reply without status fails the read with "GET_STATUS_NOT_FOUND".
        DeleteCase{
            "no_status_counts_as_gone", {{"nostatus", 1}}, 1, {}, kOk, "GET_STATUS_NOT_FOUND"},
        DeleteCase{"gone_on_the_last_read",
                   {{"PENDING", 59}, {"404", 1}},
                   60,
                   Pauses(59, 500ms),
                   kOk,
                   kNotFoundText},
        DeleteCase{"other_error_reply",
                   {{"PENDING", 1}, {"500", 1}},
                   2,
                   Pauses(1, 500ms),
                   PemblorError::NOTIFICATION_POLICY_DELETE_FAILED,
                   kServerErrorText},
        // The transfer's own retry pause (limit 0 s) is the only pause.
        DeleteCase{"transfer_failure",
                   {{"reset", 1}},
                   1,
                   Pauses(1, 1000ms),
                   PemblorError::NOTIFICATION_POLICY_DELETE_FAILED,
                   "Failed to perform curl request"},
        // Every pass, the 60th included, ends with its pause.
        DeleteCase{"still_there",
                   {{"PENDING", 1}},
                   60,
                   Pauses(60, 500ms),
                   PemblorError::NOTIFICATION_POLICY_DELETE_TIMED_OUT,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- creation ---------------------------------------------------------------

struct CreateBodyCase {
  const char* name;
  std::string policy_name;
  Strings protocols;
  Strings operations;
  // Kind first, uuid second, as the expected bodies show. The partner servers use the same order.
  Pairs mount_targets;
  Pairs partner_servers;
  std::string mode;
  Strings extensions;
  std::string description;
  // The exact text of the POST. It is also expected on standard output and in two log lines, so
  // one wrong character fails several checks.
  std::string body;
};

void PrintTo(const CreateBodyCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyCreateBodyTest : public NotificationPolicyTest,
                                         public ::testing::WithParamInterface<CreateBodyCase> {};

// Sends one creation without waiting and follows the same body through four places: the wire,
// standard output, the creation's log line and the log line of the request function. The returned
// uuid comes from the reply's metadata, as the request contains none.
TEST_P(NotificationPolicyCreateBodyTest, PostsTheBodyPrintsItAndReturnsTheUuid) {
  const auto& c = GetParam();
  service.reply("POST", api("/notification_policies"), policy("PENDING"));
  // Fetched before the capture starts, so that just the creation itself runs while output is being
  // captured.
  CurlClient& cl = client();
  ::testing::internal::CaptureStdout();
  std::string uuid =
      cl.create_notification_policy(c.policy_name, c.protocols, c.operations, c.mount_targets,
                                    c.partner_servers, c.mode, c.extensions, c.description, false);
  // Ends the capture as well as returning the text. GoogleTest aborts when a second capture of the
  // same stream is started while one is active, so a started capture has to be closed by this
  // call.
  std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(uuid, kUuid);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/pemblor/v3/notification_policies");
  EXPECT_EQ(requests[0].body, c.body);
  // The fixed text and the body are joined without a space or colon, and one newline ends the
  // line.
  EXPECT_EQ(out, "Notification policy request" + c.body + "\n");
  std::string target = url("/notification_policies");
  expect_in_order({"Create notification_policies called with url: " + target,
                   "Create notification_policies request: " + c.body,
                   "set_post_field_and_perform_request called with post field: " + c.body,
                   "Create notification_policies response:\n " + sorted(policy("PENDING").body)});
  // The reply is still PENDING, so an empty list here shows that the false flag, not a finished
  // state, kept the client from waiting.
  EXPECT_TRUE(clock.pauses().empty());
}

// Empty strings are sent as they are, and empty operation, protocol and partner lists as []. An
// empty extension list is left out altogether. Without mount targets the body has
// all_mount_targets true; with them it has the reference list and no flag. Lists keep the caller's
// order, mt-2 before mt-1, and the quotes in the description are escaped.
INSTANTIATE_TEST_SUITE_P(
    Arguments, NotificationPolicyCreateBodyTest,
    ::testing::Values(
        CreateBodyCase{
            "empty",
            "",
            {},
            {},
            {},
            {},
            "",
            {},
            "",
            R"({"api_version":"3.0","metadata":{"kind":"notification_policy","spec_version":0},"spec":{"description":"","name":"","resources":{"all_mount_targets":true,"file_extension_list_mode":"","file_operation_list":[],"partner_server_reference_list":[],"protocol_type_list":[]}}})"},
        CreateBodyCase{
            "everything",
            "np",
            {"SMB", "NFS"},
            {"FILE_CREATE", "FILE_DELETE"},
            {{"mount_target", "mt-2"}, {"mount_target", "mt-1"}},
            {{"partner_server", "ps-1"}},
            "INCLUSION",
            {".doc", "pdf"},
            "watch \"shares\"",
            R"({"api_version":"3.0","metadata":{"kind":"notification_policy","spec_version":0},"spec":{"description":"watch \"shares\"","name":"np","resources":{"file_extension_list":[{"file_type":".doc"},{"file_type":"pdf"}],"file_extension_list_mode":"INCLUSION","file_operation_list":["FILE_CREATE","FILE_DELETE"],"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-2"},{"kind":"mount_target","uuid":"mt-1"}],"partner_server_reference_list":[{"kind":"partner_server","uuid":"ps-1"}],"protocol_type_list":["SMB","NFS"]}}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Level 0 turns the log off, as the empty list of log files shows, but the request line still goes
// to standard output. The printed body is compared with the one the service received, so this test
// need not repeat its text.
TEST_F(NotificationPolicyTest, CreationPrintsItsRequestEvenWithoutALog) {
  service.reply("POST", api("/notification_policies"), policy("COMPLETE"));
  CurlClient& c = client(ClientOptions(0));
  ::testing::internal::CaptureStdout();
  c.create_notification_policy("", {}, {}, {}, {}, "", {}, "", boost::none);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Notification policy request" + service.requests()[0].body + "\n");
  EXPECT_TRUE(log_files().empty());
}

// Without a uuid the policy can be neither returned nor waited for.
TEST_F(NotificationPolicyTest, CreationReplyWithoutUuidRaises770) {
  // One reply has no metadata at all, the other an empty uuid; both count as missing. The first
  // one is already COMPLETE, which shows that a finished state does not make up for the missing
  // uuid.
  const std::string replies[] = {
      R"({"api_version":"3.0","status":{"name":"p","state":"COMPLETE"}})",
      R"({"api_version":"3.0","metadata":{"kind":"notification_policy","uuid":""}})"};
  for (const auto& body : replies) {
    // The failure must not depend on the wait flag. With true, the request count of 1 further
    // proves that no re-read was tried with an empty uuid.
    for (bool wait : {false, true}) {
      SCOPED_TRACE(body + (wait ? " wait" : " no wait"));
      service.clear();
      service.reply("POST", api("/notification_policies"), Reply::json(200, body));
      auto e = raised_by(
          [&] { client().create_notification_policy("", {}, {}, {}, {}, "", {}, "", wait); });
      EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_CREATE_FAILED);
      EXPECT_STREQ(e.what(), "Failed to create notification policy");
      EXPECT_EQ(service.requests().size(), 1u);
    }
  }
  EXPECT_TRUE(clock.pauses().empty());
  // Two replies times two flags make 4 lines, since the log keeps growing across the passes while
  // service.clear() resets the service.
  EXPECT_EQ(count_of("Failed to create notification policy"), 4);
  EXPECT_TRUE(logged("ERROR", "Failed to create notification policy"));
}

// ---- update -----------------------------------------------------------------

const std::string kCurrentMetadata =
    R"({"categories":{"k":"v"},"kind":"notification_policy","name":"meta","spec_version":3,"unknown":"dropped","uuid":"np-1"})";
// What remains of kCurrentMetadata after loading and writing it again. The key named unknown has
// no place in the model and disappears; the rest goes back as read, including spec_version 3,
// which is not raised.
const std::string kSentMetadata =
    R"({"categories":{"k":"v"},"kind":"notification_policy","name":"meta","spec_version":3,"uuid":"np-1"})";
// A policy naming one mount target, with everything an update keeps as read.
const std::string kListedSpec =
    R"({"description":"old d","name":"old","resources":{"all_mount_targets":false,"file_extension_list":[{"file_type":".doc"}],"file_extension_list_mode":"INCLUSION","file_operation_list":["FILE_CREATE"],"is_secure":true,"mount_target_reference_list":[{"kind":"mount_target","name":"share0","uuid":"mt-0"}],"partner_server_reference_list":[{"kind":"partner_server","uuid":"ps-0"}],"protocol_type_list":["SMB"],"user_black_list":[{"username":"bob"}]}})";
// The opposite starting point to kListedSpec: the flag is true and there is no target list. It
// also lacks a description and an extension mode, so the case built on it shows that an update
// does not add them.
const std::string kAllSpec =
    R"({"name":"old","resources":{"all_mount_targets":true,"file_operation_list":["FILE_CREATE"],"partner_server_reference_list":[],"protocol_type_list":["SMB"]}})";

// Uses api_version 3.1 where the creation bodies have 3.0, so the PUT can be seen to carry the
// version that was read and not a fixed one.
Reply current_policy(const std::string& spec) {
  return Reply::json(200, R"({"api_version":"3.1","metadata":)" + kCurrentMetadata + R"(,"spec":)" +
                              spec + R"(,"status":{"name":"p","state":"COMPLETE"}})");
}

struct UpdateBodyCase {
  const char* name;
  std::string current_spec;
  // Mount targets, like partner servers, are plain lists and replace the current ones outright. An
  // empty list is therefore an instruction, not a way of leaving the value alone.
  Pairs mount_targets;
  Pairs partner_servers;
  // For the four optional arguments boost::none keeps what was read and a set value replaces it.
  // An empty string counts as set, so a description can be cleared.
  boost::optional<std::string> mode;
  // Three outcomes are possible: boost::none keeps the current list, a filled vector replaces it,
  // and a set but empty vector removes the key from the body.
  boost::optional<Strings> extensions;
  boost::optional<std::string> policy_name;
  boost::optional<std::string> description;
  std::string sent_spec;
};

void PrintTo(const UpdateBodyCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyUpdateBodyTest : public NotificationPolicyTest,
                                         public ::testing::WithParamInterface<UpdateBodyCase> {};

// An update reads the policy, edits it in memory and sends the whole object back, so whatever the
// edit misses is kept and whatever it wrongly drops is lost. The test compares the complete PUT
// body to catch both.
TEST_P(NotificationPolicyUpdateBodyTest, PutsTheCurrentPolicyEdited) {
  const auto& c = GetParam();
  service.reply("GET", api("/notification_policies/np-1"), current_policy(c.current_spec));
  service.reply("PUT", api("/notification_policies/np-1"), policy("PENDING"));
  CurlClient& cl = client();
  ::testing::internal::CaptureStdout();
  // Protocols and operations are the same for the whole table and differ from the SMB and
  // FILE_CREATE of the two sample specs, so their replacement shows in the cases that start from
  // those.
  EXPECT_TRUE(cl.update_notification_policy(kUuid, {"NFS"}, {"FILE_DELETE"}, c.mount_targets,
                                            c.partner_servers, ref(c.mode), ref(c.extensions),
                                            ref(c.policy_name), ref(c.description), false));
  // Creation prints its request to standard output; an update prints nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  auto requests = service.requests();
  // The current read and the PUT. A third request would mean that the client re-read the policy
  // despite the false flag.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].target, "/api/pemblor/v3/notification_policies/np-1");
  // The current read's api_version and metadata, no status, the spec edited.
  EXPECT_EQ(requests[1].body, R"({"api_version":"3.1","metadata":)" + kSentMetadata +
                                  R"(,"spec":)" + c.sent_spec + "}");
  std::string target = url("/notification_policies/np-1");
  expect_in_order({"Update notification_policies called with url : " + target,
                   "Get notification_policies called with url: " + target,
                   "set_post_field_and_perform_request called with url: " + target,
                   "Update notification_policies response:\n " + sorted(policy("PENDING").body)});
  EXPECT_TRUE(clock.pauses().empty());
}

// The flag all_mount_targets follows the targets: none given sets it to true and removes the list,
// some given turn an existing flag to false, and an absent flag stays absent. Given references are
// rebuilt from kind and uuid, so passing mt-0 again still loses the name share0. Fields without an
// argument, such as is_secure and user_black_list, go back untouched.
INSTANTIATE_TEST_SUITE_P(Edits, NotificationPolicyUpdateBodyTest,
                         ::testing::Values(UpdateBodyCase{"keeps_what_is_not_given",
                                                          kListedSpec,
                                                          {{"mount_target", "mt-1"}},
                                                          {},
                                                          boost::none,
                                                          boost::none,
                                                          boost::none,
                                                          boost::none,
                                                          R"({"description":"old d","name":"old","resources":{"all_mount_targets":false,"file_extension_list":[{"file_type":".doc"}],"file_extension_list_mode":"INCLUSION","file_operation_list":["FILE_DELETE"],"is_secure":true,"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-1"}],"partner_server_reference_list":[],"protocol_type_list":["NFS"],"user_black_list":[{"username":"bob"}]}})"},
                                           UpdateBodyCase{
                                               "replaces_what_is_given",
                                               kListedSpec,
                                               {{"mount_target", "mt-1"}},
                                               {{"partner_server", "ps-1"},
                                                {"partner_server", "ps-2"}},
                                               std::string("EXCLUSION"),
                                               Strings{".tmp"},
                                               std::string("new"),
                                               std::string(""),
                                               R"({"description":"","name":"new","resources":{"all_mount_targets":false,"file_extension_list":[{"file_type":".tmp"}],"file_extension_list_mode":"EXCLUSION","file_operation_list":["FILE_DELETE"],"is_secure":true,"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-1"}],"partner_server_reference_list":[{"kind":"partner_server","uuid":"ps-1"},{"kind":"partner_server","uuid":"ps-2"}],"protocol_type_list":["NFS"],"user_black_list":[{"username":"bob"}]}})"},
                                           UpdateBodyCase{
                                               "empty_extension_vector_empties_the_list",
                                               kListedSpec,
                                               {{"mount_target", "mt-0"}},
                                               {},
                                               boost::none,
                                               Strings{},
                                               boost::none,
                                               boost::none,
                                               R"({"description":"old d","name":"old","resources":{"all_mount_targets":false,"file_extension_list_mode":"INCLUSION","file_operation_list":["FILE_DELETE"],"is_secure":true,"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-0"}],"partner_server_reference_list":[],"protocol_type_list":["NFS"],"user_black_list":[{"username":"bob"}]}})"},
                                           // A policy names either a list of mount targets or all
                                           // of them.
                                           UpdateBodyCase{
                                               "no_mount_targets_means_all", kListedSpec, {}, {}, boost::none, boost::none, boost::none, boost::none, R"({"description":"old d","name":"old","resources":{"all_mount_targets":true,"file_extension_list":[{"file_type":".doc"}],"file_extension_list_mode":"INCLUSION","file_operation_list":["FILE_DELETE"],"is_secure":true,"partner_server_reference_list":[],"protocol_type_list":["NFS"],"user_black_list":[{"username":"bob"}]}})"},
                                           UpdateBodyCase{
                                               "mount_targets_turn_all_off",
                                               kAllSpec,
                                               {{"mount_target", "mt-1"}},
                                               {},
                                               boost::none,
                                               boost::none,
                                               boost::none,
                                               boost::none,
                                               R"({"name":"old","resources":{"all_mount_targets":false,"file_operation_list":["FILE_DELETE"],"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-1"}],"partner_server_reference_list":[],"protocol_type_list":["NFS"]}})"},
                                           UpdateBodyCase{
                                               "mount_targets_on_a_policy_without_the_flag",
                                               R"({"resources":)" + kEmptyResources + "}",
                                               {{"mount_target", "mt-1"}},
                                               {},
                                               boost::none,
                                               boost::none,
                                               boost::none,
                                               boost::none,
                                               R"({"resources":{"file_operation_list":["FILE_DELETE"],"mount_target_reference_list":[{"kind":"mount_target","uuid":"mt-1"}],"partner_server_reference_list":[],"protocol_type_list":["NFS"]}})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A date-time the JSON library cannot write again (in year 10000 once in UTC)
// reads as the default one, so such a policy can still be updated.
TEST_F(NotificationPolicyTest, UpdateOfAPolicyReadWithAnUnwritableDateSendsTheDefaultDate) {
  // One hour behind UTC, this time is 10000-01-01T00:59:59Z, just past the last year the library
  // can write.
  const std::string metadata =
      R"({"kind":"notification_policy","last_update_time":"9999-12-31T23:59:59-01:00","uuid":"np-1"})";
  service.reply("GET", api("/notification_policies/np-1"),
                Reply::json(200, R"({"api_version":"3.0","metadata":)" + metadata +
                                     R"(,"spec":{"resources":)" + kEmptyResources +
                                     R"(},"status":{"name":"p","state":"COMPLETE"}})"));
  service.reply("PUT", api("/notification_policies/np-1"), policy("COMPLETE"));
  // Waiting is requested, but the PUT reply is already COMPLETE, so no re-read is needed.
  EXPECT_TRUE(client().update_notification_policy(kUuid, {}, {}, {{"mount_target", "mt-1"}}, {},
                                                  boost::none, boost::none, boost::none,
                                                  boost::none, true));

  auto puts = service.requests("PUT", api("/notification_policies/np-1"));
  ASSERT_EQ(puts.size(), 1u);
  // The JSON library's date-time counts from the start of 1601, so its default value is written as
  // this date. Just the one field is checked, as the other tests cover the rest of the body.
  EXPECT_THAT(puts[0].body, HasSubstr(R"("last_update_time":"1601-01-01T00:00:00Z")"));
}

// A failed current read, or one without a spec, raises 771 and sends nothing.
struct UpdateReadCase {
  const char* name;
  Reply reply;
  // Text of the underlying read error, expected in two log lines. It does not reach the caller,
  // who gets the message below.
  std::string read_failure;  // the single read's text; "" when it succeeded
  // Both what() of the raised exception and an ERROR log line of its own.
  std::string message;
};

void PrintTo(const UpdateReadCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyUpdateReadTest : public NotificationPolicyTest,
                                         public ::testing::WithParamInterface<UpdateReadCase> {};

// The request count of 1 means that the current read was made and neither repeated nor followed by
// a PUT. Sending after a failed read would overwrite the policy with something not based on its
// current content.
TEST_P(NotificationPolicyUpdateReadTest, Raises771AndSendsNothing) {
  const auto& c = GetParam();
  service.reply("GET", api("/notification_policies/np-1"), c.reply);
  auto e = raised_by([&] {
    client().update_notification_policy(kUuid, {}, {}, {}, {}, boost::none, boost::none,
                                        boost::none, boost::none, true);
  });
  EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_UPDATE_READ_FAILED);
  EXPECT_EQ(std::string(e.what()), c.message);
  EXPECT_EQ(service.requests("PUT", api("/notification_policies/np-1")).size(), 0u);
  EXPECT_EQ(service.requests().size(), 1u);
  // With a successful read there is one error line, about the missing spec. After a failed read
  // three lines are expected in order: the read's own, the update's with the same text, and the
  // message given to the caller.
  if (c.read_failure.empty()) {
    EXPECT_TRUE(logged("ERROR", c.message));
  } else {
    expect_in_order({"Get notification_policies failed with exception " + c.read_failure,
                     "Update notification_policies failed with exception: " + c.read_failure,
                     c.message});
    EXPECT_TRUE(
        logged("ERROR", "Update notification_policies failed with exception: " + c.read_failure));
    EXPECT_TRUE(logged("ERROR", c.message));
  }
}

// The code is the same throughout and the message makes the distinction. A NOT_FOUND reply and a
// missing status are blamed on the uuid; other errors, failed transfers and an absent or null spec
// give Invalid Request. The last two replies carry a status, without which the read itself would
// fail and they would test something else.
INSTANTIATE_TEST_SUITE_P(
    CurrentReads, NotificationPolicyUpdateReadTest,
    ::testing::Values(
        UpdateReadCase{"not_found_reply", Reply::json(404, kNotFoundBody), kNotFoundText,
                       "Specified policy_uuid is incorrect"},
        UpdateReadCase{"no_status", Reply::json(200, R"({"api_version":"3.0"})"),
                       "GET_STATUS_NOT_FOUND", "Specified policy_uuid is incorrect"},
        UpdateReadCase{"other_error_reply", Reply::json(500, kServerErrorBody), kServerErrorText,
                       "Invalid Request"},
        UpdateReadCase{"transfer_failure", Reply::reset(), "Failed to perform curl request",
                       "Invalid Request"},
        UpdateReadCase{
            "no_spec",
            Reply::json(200, R"({"api_version":"3.0","status":{"name":"p","state":"COMPLETE"}})"),
            "", "Invalid Request"},
        UpdateReadCase{
            "null_spec",
            Reply::json(
                200,
                R"({"api_version":"3.0","spec":null,"status":{"name":"p","state":"COMPLETE"}})"),
            "", "Invalid Request"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- create and update: request failures and the state wait -----------------

enum class Operation { Create, Update };

// First half of the test names of both instantiations below.
std::string name_of(Operation op) { return op == Operation::Create ? "create" : "update"; }

// Lets one test body cover creation and update. Call script_write before script(), then run() and
// finally rereads(), whose result depends on the requests recorded so far.
class NotificationPolicyWriteTest : public NotificationPolicyTest {
 protected:
  // Scripts the reply of the create or update request (and, for an update,
  // the current read before it) for the policy np-1.
  void script_write(Operation op, Reply reply) {
    if (op == Operation::Create) {
      service.reply("POST", api("/notification_policies"), std::move(reply));
    } else {
      // Queued first because the update's current read is the first GET. Replies that a test
      // scripts afterwards for the same path are then left for the wait.
      service.reply("GET", api("/notification_policies/np-1"), policy("COMPLETE"));
      service.reply("PUT", api("/notification_policies/np-1"), std::move(reply));
    }
  }

  // Performs the operation and checks its success value, the uuid for a creation and true for an
  // update. When the client raises, the exception leaves this method unhandled, so the failure
  // tests can wrap the call in raised_by or EXPECT_THROW.
  void run(Operation op, boost::optional<bool> wait) {
    if (op == Operation::Create) {
      EXPECT_EQ(client().create_notification_policy("p", {}, {}, {}, {}, "", {}, "", wait), kUuid);
    } else {
      EXPECT_TRUE(client().update_notification_policy(kUuid, {}, {}, {}, {}, boost::none,
                                                      boost::none, boost::none, boost::none, wait));
    }
  }

  // The re-reads of the wait: for an update, the GETs after the current read.
  std::size_t rereads(Operation op) const {
    // An update must have made its current read before this is called: the count is unsigned, so 0
    // - 1 would wrap round to a huge number.
    std::size_t gets = service.requests("GET", api("/notification_policies/np-1")).size();
    return op == Operation::Create ? gets : gets - 1;
  }
};

class NotificationPolicyWriteFailureTest : public NotificationPolicyWriteTest,
                                           public ::testing::WithParamInterface<Operation> {};

// Failures of the POST or PUT itself keep their type and code, in contrast to a failed current
// read, which an update turns into 771. The output is captured and thrown away because a creation
// prints its request.
TEST_P(NotificationPolicyWriteFailureTest, RequestFailuresPassThroughUnchanged) {
  script_write(GetParam(), Reply::json(500, kServerErrorBody));
  ::testing::internal::CaptureStdout();
  auto e = raised_by([&] { run(GetParam(), true); });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), kServerErrorText);

  // Removes the 500 reply along with the recorded requests, so the count at the end covers the
  // second attempt alone.
  service.clear();
  script_write(GetParam(), Reply::json(200, "not json"));
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(run(GetParam(), true), web::json::json_exception);
  ::testing::internal::GetCapturedStdout();
  // Waiting was requested, but an unreadable reply ends the call first. For an update, the one GET
  // on record is the current read, and 1 - 1 = 0.
  EXPECT_EQ(rereads(GetParam()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, NotificationPolicyWriteFailureTest,
                         ::testing::Values(Operation::Create, Operation::Update),
                         [](const auto& info) { return name_of(info.param); });

// OwnFailure is the wait's verdict, given for the state ERROR or when the reads are spent, and has
// a code per operation. ReadFailed and NoStatus come from a re-read, whose exception reaches the
// caller as it is.
enum class Outcome { Done, OwnFailure, ReadFailed, NoStatus };

struct WaitCase {
  const char* name;
  boost::optional<bool> wait;
  std::string first;  // state of the create or update reply
  // Replies to the GETs of the wait, not counting an update's current read, which script_write
  // supplies.
  std::vector<Step> rereads;
  // Number of re-reads and, because a pause comes before each one, the number of pauses too.
  std::size_t reads;
  Outcome outcome;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class NotificationPolicyStateWaitTest
    : public NotificationPolicyWriteTest,
      public ::testing::WithParamInterface<std::tuple<Operation, WaitCase>> {};

// The state in the write's own reply is judged first, so a finished policy costs neither a pause
// nor a read. Otherwise the client pauses 1 s and reads, until COMPLETE, ERROR, a failing read or
// the 60th read ends the wait.
TEST_P(NotificationPolicyStateWaitTest, PausesBeforeEachReReadUntilAnEndState) {
  Operation op = std::get<0>(GetParam());
  const WaitCase& c = std::get<1>(GetParam());
  // An update re-reads the policy it was given, whatever uuid its reply names.
  script_write(op, policy(c.first, op == Operation::Update ? "np-other" : kUuid));
  // Must come after script_write, or the update's current read would use up the first of these
  // steps.
  script("GET", api("/notification_policies/np-1"), c.rereads);
  // Gets the client set up before the capture begins, so that it covers just the operation.
  client();

  ::testing::internal::CaptureStdout();
  if (c.outcome == Outcome::Done) {
    run(op, c.wait);
  } else {
    auto e = raised_by([&] { run(op, c.wait); });
    // Both the exception text and the log line of the operation's own failure. The other two
    // outcomes require that it does not appear in the log at all.
    std::string own = op == Operation::Create ? "Failed to create notification policy"
                                              : "Failed to update notification policy";
    switch (c.outcome) {
      case Outcome::OwnFailure:
        EXPECT_EQ(e.get_error_code(), op == Operation::Create
                                          ? PemblorError::NOTIFICATION_POLICY_CREATE_FAILED
                                          : PemblorError::NOTIFICATION_POLICY_UPDATE_FAILED);
        EXPECT_EQ(std::string(e.what()), own);
        EXPECT_TRUE(logged("ERROR", own));
        break;
      case Outcome::ReadFailed:  // the re-read's own code, unchanged
        EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_READ_FAILED);
        EXPECT_EQ(std::string(e.what()), kNotFoundText);
        // The wait must not wrap a failed re-read in the operation's failure, which would hide the
        // cause.
        EXPECT_EQ(count_of(own), 0);
        break;
      // Reached for NoStatus alone, since Done is handled before the switch.
      default:
        EXPECT_EQ(e.get_error_code(), PemblorError::NOTIFICATION_POLICY_STATUS_NOT_FOUND);
        EXPECT_EQ(count_of(own), 0);
        break;
    }
  }
  ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(rereads(op), c.reads);
  // The pause comes before the read here, whereas deletion reads first. COMPLETE on the 60th read
  // therefore takes 60 pauses, while a policy found gone on the 60th read after deletion takes 59.
  EXPECT_EQ(clock.pauses(), Pauses(c.reads, 1000ms));
  EXPECT_EQ(count_of("Waiting for state to move to COMPLETE"), static_cast<long>(c.reads));
  // Both outcomes end in a read that raised, and such a read leaves no response line.
  bool read_failed = c.outcome == Outcome::ReadFailed || c.outcome == Outcome::NoStatus;
  auto entries = log_entries();
  long logged_reads = std::count_if(entries.begin(), entries.end(), [](const auto& e) {
    // rfind with position 0 matches at the start of the message and nowhere else, so it serves as
    // a prefix test. The bodies are not compared, because their states vary within a case.
    return e.level == "INFO" && e.message.rfind("Get policy response: {", 0) == 0;
  });
  // In reread_fails the first read returns PENDING and the second a 404, so 2 - 1 = 1 response is
  // logged.
  EXPECT_EQ(logged_reads, static_cast<long>(c.reads) - (read_failed ? 1 : 0));
}

// Shared by creation and update, so a row may rely just on behaviour the two have in common. The
// expected codes and texts that differ between them are chosen in the test.
std::vector<WaitCase> wait_cases() {
  // Rows with 0 reads still script a re-read, with a state that differs from the first reply: were
  // the client to read by mistake, the read count would show it. A write reply without status or
  // state means not finished yet, but a re-read without status fails, as the last row shows.
  // RUNNING, like PENDING, keeps the wait going.
  return {
      // An absent flag does not wait.
      {"absent_flag", boost::none, "PENDING", {{"COMPLETE", 1}}, 0, Outcome::Done},
      {"false_flag", false, "PENDING", {{"COMPLETE", 1}}, 0, Outcome::Done},
      {"complete_at_once", true, "COMPLETE", {{"PENDING", 1}}, 0, Outcome::Done},
      {"error_at_once", true, "ERROR", {{"COMPLETE", 1}}, 0, Outcome::OwnFailure},
      {"no_status_then_complete",
       true,
       "nostatus",
       {{"PENDING", 1}, {"COMPLETE", 1}},
       2,
       Outcome::Done},
      {"no_state_then_complete",
       true,
       "nostate",
       {{"nostate", 1}, {"COMPLETE", 1}},
       2,
       Outcome::Done},
      {"error_on_a_reread",
       true,
       "PENDING",
       {{"RUNNING", 2}, {"ERROR", 1}},
       3,
       Outcome::OwnFailure},
      {"complete_on_the_last_read",
       true,
       "PENDING",
       {{"PENDING", 59}, {"COMPLETE", 1}},
       60,
       Outcome::Done},
      {"reads_spent", true, "PENDING", {{"PENDING", 1}}, 60, Outcome::OwnFailure},
      {"reread_fails", true, "PENDING", {{"PENDING", 1}, {"404", 1}}, 2, Outcome::ReadFailed},
      {"reread_without_status", true, "PENDING", {{"nostatus", 1}}, 1, Outcome::NoStatus},
  };
}

// Combine pairs the 2 operations with the 11 rows, which makes 22 tests.
INSTANTIATE_TEST_SUITE_P(Sequences, NotificationPolicyStateWaitTest,
                         ::testing::Combine(::testing::Values(Operation::Create, Operation::Update),
                                            ::testing::ValuesIn(wait_cases())),
                         [](const auto& info) {
                           // Gives names such as create_reads_spent and update_reads_spent. The
                           // operation has to be part of the name, since the row name alone would
                           // occur twice.
                           return name_of(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
