// Snapshot difference operations end to end: the request bodies of the
// incremental and full differences, their log lines, the page fetch's query
// strings, and a whole flow from a difference request to its last page.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include "ClientFixture.h"

using pemblor::test::ClientTest;
using pemblor::test::ref;
using pemblor::test::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Spelled out in full, so that the target checks also pin the API prefix, which api() would take
// from the fake service.
const std::string kDiffs = "/api/pemblor/v3/mount_target_snapshot_diffs";

// Each test gets a fresh fixture, so the request counts below start at zero and include only the
// test's own calls.
class DiffTest : public ClientTest {};

// ---- Difference requests ----

struct BodyCase {
  const char* name;
  boost::optional<std::string> base_name;  // incremental only
  // boost::none leaves "name" out of the reference, while an empty string is sent as "name":"".
  boost::optional<std::string> current_name;
  // Compared as text, not as parsed JSON: member order, blanks and escapes must all match.
  std::string body;
};

// Lets GoogleTest show a case by its name in failures instead of dumping the bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// besides the one from ClientTest.
class IncrementalDiffTest : public DiffTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(IncrementalDiffTest, SendsBothReferencesWithTheNamesGiven) {
  service.reply("POST", kDiffs, Reply::json(201, R"({"api_version":"3.0","uuid_list":["d-1"]})"));
  const BodyCase& c = GetParam();
  // ref() makes references into the optionals of the case, not copies. That holds because
  // GetParam() returns a reference to a parameter that lives as long as the test.
  auto output = client().create_mount_target_snapshot_incremental_diff(
      "sn-old", "sn-new", ref(c.base_name), ref(c.current_name));

  EXPECT_THAT(output->getUuidList(), ElementsAre("d-1"));
  auto requests = service.requests();
  // ASSERT, because requests[0] below would be out of range if nothing had been sent.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kDiffs);
  EXPECT_EQ(requests[0].body, c.body);
}

// The four cases cover a name given for both, for one and for neither reference, and an empty
// name. The name "tue "2"" also shows that quotes are escaped in the body. The last argument turns
// the case name into part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, IncrementalDiffTest,
    ::testing::Values(
        BodyCase{
            "both", std::string("mon"), std::string("tue \"2\""),
            R"({"base_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"mon","uuid":"sn-old"},)"
            R"("current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"tue \"2\"","uuid":"sn-new"}})"},
        BodyCase{
            "current_name_only", boost::none, std::string("tue"),
            R"({"base_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"sn-old"},)"
            R"("current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"tue","uuid":"sn-new"}})"},
        BodyCase{
            "none", boost::none, boost::none,
            R"({"base_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"sn-old"},)"
            R"("current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"sn-new"}})"},
        BodyCase{
            "empty_name_is_sent", std::string(""), boost::none,
            R"({"base_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"","uuid":"sn-old"},)"
            R"("current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"sn-new"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

class FullDiffTest : public DiffTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(FullDiffTest, SendsOnlyTheCurrentReference) {
  service.reply("POST", kDiffs, Reply::json(201, R"({"api_version":"3.0","uuid_list":["d-2"]})"));
  const BodyCase& c = GetParam();
  // The full difference takes a single snapshot, so base_name is not used here and both cases
  // leave it at boost::none.
  auto output = client().create_mount_target_snapshot_full_diff("sn-new", ref(c.current_name));

  EXPECT_THAT(output->getUuidList(), ElementsAre("d-2"));
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kDiffs);
  // Comparing the whole body also proves that no base reference is sent, not even an empty one.
  EXPECT_EQ(requests[0].body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FullDiffTest,
    ::testing::Values(
        BodyCase{
            "without_name", boost::none, boost::none,
            R"({"current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","uuid":"sn-new"}})"},
        BodyCase{
            "with_name", boost::none, std::string("tue"),
            R"({"current_mount_target_snapshot_reference":{"kind":"mount_target_snapshot","name":"tue","uuid":"sn-new"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two lines before the request and one after it; the reply is logged after
// loading, so a member that loading added shows.
TEST_F(DiffTest, IncrementalRequestLogsItsLines) {
  const std::string reply = R"({"uuid_list":["d-1","d-2"]})";
  service.reply("POST", kDiffs, Reply::json(201, reply));
  auto output =
      client().create_mount_target_snapshot_incremental_diff("A", "B", boost::none, boost::none);

  // The reply has no "api_version": the getter gives an empty string for it, while the logged
  // reply below shows the member as null.
  EXPECT_EQ(output->getApiVersion(), "");
  std::string url = service.baseUrl() + "/mount_target_snapshot_diffs";
  // Starting at this message cuts off the lines that the construction of the client wrote, so the
  // indexes below count from the operation's own first line.
  auto messages =
      messages_from("Create mount_target_snapshot_incremental_diffs called with url: " + url);
  // Two lines of the operation, four of the shared request (URL, post field, perform, raw
  // response) and the operation's response make seven, so index 6 is the last.
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[1],
            "Create mount_target_snapshot_incremental_diffs called with values: "
            "snap1_uuid: A, snap2_uuidB");
  EXPECT_EQ(messages[2], "set_post_field_and_perform_request called with url: " + url);
  EXPECT_EQ(messages[6],
            "Create mount_target_snapshot_incremental_diffs response:\n "
            R"({"api_version":null,"uuid_list":["d-1","d-2"]})");
}

TEST_F(DiffTest, FullRequestLogsItsLines) {
  // The members come in the other order than in the expected log line, which shows that the log
  // holds the loaded reply written out again, not the received text.
  service.reply("POST", kDiffs, Reply::json(201, R"({"uuid_list":[],"api_version":"3.0"})"));
  auto output = client().create_mount_target_snapshot_full_diff("S", boost::none);

  EXPECT_TRUE(output->getUuidList().empty());
  std::string url = service.baseUrl() + "/mount_target_snapshot_diffs";
  auto messages = messages_from("Create mount_target_snapshot_full_diffs called with url: " + url);
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages[1],
            "Create mount_target_snapshot_full_diffs called with values: snap_uuid: S");
  EXPECT_EQ(messages[6],
            "Create mount_target_snapshot_full_diffs called response:\n "
            R"({"api_version":"3.0","uuid_list":[]})");
}

TEST_F(DiffTest, FailuresOfTheRequestsPassUnchanged) {
  service.reply("POST", kDiffs,
                Reply::json(404, R"({"message_list":[{"reason":"NOT_FOUND","message":"sn-x"}]})"));
  try {
    client().create_mount_target_snapshot_full_diff("sn-x", boost::none);
    // FAIL() records the failure and returns from the test; it does not throw, so the handler
    // below cannot swallow it.
    FAIL() << "no exception";
  } catch (const PemblorException& e) {
    EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
    // The text is built from the first entry of message_list: the reason in quotes, then the
    // message in quotes after "Message: ".
    EXPECT_STREQ(e.what(), R"("NOT_FOUND". Message: "sn-x")");
  }
  service.clear();
  // A success status with a body of the wrong type: the list is a string, so loading fails. The
  // JSON library's own exception reaches the caller and is not turned into a PemblorException.
  service.reply("POST", kDiffs, Reply::json(200, R"({"uuid_list":"not a list"})"));
  EXPECT_THROW(
      client().create_mount_target_snapshot_incremental_diff("a", "b", boost::none, boost::none),
      web::json::json_exception);
}

// ---- Page fetch ----

struct PageCase {
  const char* name;
  std::string diff_uuid;
  // As with the names above, boost::none drops the parameter, while an empty string sends it with
  // nothing after the "=".
  boost::optional<std::string> token;
  boost::optional<std::string> max_entries;
  std::string target;  // after kDiffs
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PageQueryTest : public DiffTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageQueryTest, BuildsTheQueryOfTheArgumentsGiven) {
  const PageCase& c = GetParam();
  // The reply is registered for the path alone, and the query is checked on the recorded target.
  // For "/d-1?max_entries=500" this gives "/d-1"; without a "?" find() returns npos and substr()
  // keeps the whole string. An encoded path stays encoded here.
  service.reply("GET", kDiffs + c.target.substr(0, c.target.find('?')),
                Reply::json(200, R"({"is_last_page":true})"));
  auto page = client().get_mount_target_snapshot_diff_page(c.diff_uuid, c.token, c.max_entries);

  EXPECT_TRUE(page.isIsLastPage());
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kDiffs + c.target);
  EXPECT_EQ(requests[0].body, "");
  // The log shows the URL as sent.
  std::string url = service.baseUrl() + "/mount_target_snapshot_diffs" + c.target;
  EXPECT_TRUE(log_has("INFO", "Get mount_target_snapshot_diff_page called with url: " + url));
}

// When both parameters are given, the token comes first. In the "encoded" case the "/" of the uuid
// becomes %2F and so stays within one path segment, and "5&x=1" becomes 5%26x%3D1, which would
// otherwise add a parameter x. The last case uses the unreserved characters, which must stay as
// they are.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PageQueryTest,
    ::testing::Values(
        PageCase{"neither", "d-1", boost::none, boost::none, "/d-1"},
        PageCase{"token_only", "d-1", std::string("t0"), boost::none, "/d-1?next_page_token=t0"},
        PageCase{"size_only", "d-1", boost::none, std::string("500"), "/d-1?max_entries=500"},
        PageCase{"both", "d-1", std::string("t0"), std::string("500"),
                 "/d-1?next_page_token=t0&max_entries=500"},
        PageCase{"empty_values", "d-1", std::string(""), std::string(""),
                 "/d-1?next_page_token=&max_entries="},
        PageCase{"encoded", "d/1 x", std::string("ab+c/d=="), std::string("5&x=1"),
                 "/d%2F1%20x?next_page_token=ab%2Bc%2Fd%3D%3D&max_entries=5%26x%3D1"},
        PageCase{"unreserved_unchanged", "d-1", std::string("Az09-._~"), boost::none,
                 "/d-1?next_page_token=Az09-._~"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiffTest, PageOfAnInvalidDiffUuidIsRefusedBeforeAnyRequest) {
  try {
    // ".." consists of unreserved characters, so percent-encoding would leave it unchanged and the
    // URL would point one level up. It therefore has to be refused, not encoded.
    client().get_mount_target_snapshot_diff_page("..", boost::none, boost::none);
    FAIL() << "no exception";
  } catch (const PemblorException& e) {
    EXPECT_EQ(e.get_error_code(), PemblorError::INVALID_ARGUMENT);
  }
  // Shows that the check comes before the transfer: the fake service saw nothing at all.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(DiffTest, PageWithoutObjectListHasNoRecordsAndFailuresPass) {
  // An empty object is a valid page. The IsSet checks tell a missing member from one that was sent
  // as false or empty.
  service.reply("GET", kDiffs + "/d-1", Reply::json(200, "{}"));
  auto page = client().get_mount_target_snapshot_diff_page("d-1", boost::none, boost::none);
  EXPECT_TRUE(page.getObjectList().empty());
  EXPECT_FALSE(page.isLastPageIsSet());
  EXPECT_FALSE(page.nextPageTokenIsSet());

  service.clear();
  service.reply("GET", kDiffs + "/d-1", Reply::json(200, "not json"));
  EXPECT_THROW(client().get_mount_target_snapshot_diff_page("d-1", boost::none, boost::none),
               web::json::json_exception);
  service.clear();
  service.reply("GET", kDiffs + "/d-1",
                Reply::json(410, R"({"message_list":[{"reason":"EXPIRED"}]})"));
  try {
    client().get_mount_target_snapshot_diff_page("d-1", boost::none, boost::none);
    FAIL() << "no exception";
  } catch (const PemblorException& e) {
    EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
    // Without a "message" in the entry, the text is the quoted reason alone, with no "Message:"
    // part.
    EXPECT_STREQ(e.what(), R"("EXPIRED")");
  }
}

// Request an incremental difference, then follow next_page_token until the
// service says "is_last_page". Tokens travel encoded and arrive unchanged.
TEST_F(DiffTest, FlowPagesThroughTheResultUntilTheLastPage) {
  service.reply("POST", kDiffs, Reply::json(201, R"({"api_version":"3.0","uuid_list":["d-7"]})"));
  // The token holds "+", "/" and "=", which must be encoded in a query, and the list ends with a
  // null record.
  const std::string page1 =
      R"({"next_page_token":"tok+1/a==","is_last_page":false,"object_list":[)"
      R"({"path":"/docs/a.txt","operation_type":"MODIFIED","size":12},null]})";
  // Has no "is_last_page" at all, so the loop must go on when the member is missing, not only when
  // it is false.
  const std::string page2 =
      R"({"next_page_token":"tok 2&x","should_retry_page":false,"object_list":[)"
      R"({"path":"/docs/b.txt","old_path":"/docs/c.txt","operation_type":"RENAMED","inode_number":9007199254740993}]})";
  // The last page is empty: the end is told by the flag, not by the number of records.
  const std::string page3 = R"({"is_last_page":true,"object_list":[]})";
  // Three replies for one path are handed out in the order they were added, one for each fetch.
  service.reply("GET", kDiffs + "/d-7", Reply::json(200, page1));
  service.reply("GET", kDiffs + "/d-7", Reply::json(200, page2));
  service.reply("GET", kDiffs + "/d-7", Reply::json(200, page3));

  CurlClient& c = client();
  auto diff =
      c.create_mount_target_snapshot_incremental_diff("sn-1", "sn-2", boost::none, boost::none);
  ASSERT_EQ(diff->getUuidList().size(), 1u);
  // Copied once the size is known to be 1; every page is then fetched under this uuid.
  const std::string diff_uuid = diff->getUuidList()[0];

  std::vector<std::string> paths;
  // Unset for the first fetch, so that request carries no next_page_token.
  boost::optional<std::string> token;
  int pages = 0;
  for (;;) {
    // Bounds the loop: if the flag were never seen, the test would fail on the tenth round instead
    // of running on.
    ASSERT_LT(++pages, 10) << "no last page";
    auto page = c.get_mount_target_snapshot_diff_page(diff_uuid, token, std::string("2"));
    for (const auto& object : page.getObjectList()) {
      // A null in object_list arrives as a null pointer and has to be skipped before it is used.
      if (object) paths.push_back(object->getPath());
    }
    // Asks first whether the flag was sent, because the second page leaves it out.
    if (page.isLastPageIsSet() && page.isIsLastPage()) break;
    // A page that is not the last must name the next one; without this check the loop would go on
    // with no valid token.
    ASSERT_TRUE(page.nextPageTokenIsSet());
    // Kept exactly as received. The client encodes it for each request, so encoding it here as
    // well would do it twice.
    token = page.getNextPageToken();
  }

  EXPECT_EQ(pages, 3);
  // One path from each of the first two pages, in page order: the null record adds none, and
  // neither does old_path.
  EXPECT_THAT(paths, ElementsAre("/docs/a.txt", "/docs/b.txt"));
  // Picks the GET requests by path without the query, which leaves out the POST that started the
  // flow.
  auto gets = service.requests("GET", kDiffs + "/d-7");
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[0].target, kDiffs + "/d-7?max_entries=2");
  EXPECT_EQ(gets[1].target, kDiffs + "/d-7?next_page_token=tok%2B1%2Fa%3D%3D&max_entries=2");
  // The blank in "tok 2&x" travels as %20, not as "+", and the "&" as %26, so it cannot start a
  // new parameter.
  EXPECT_EQ(gets[2].target, kDiffs + "/d-7?next_page_token=tok%202%26x&max_entries=2");
  // Pages are not logged.
  EXPECT_THAT(log_text(), ::testing::Not(HasSubstr("/docs/")));
}

TEST_F(DiffTest, PageRecordsReachTheHostAsSent) {
  service.reply(
      "GET", kDiffs + "/d-1",
      Reply::json(200,
                  R"({"should_retry_page":true,"next_page_token":"n",)"
                  R"("object_list":[null,{"path":"/x","size":4294967296,)"
                  R"("object_type":"FILE","modification_timestamp":"2024-03-01T10:20:30Z"}]})"));
  auto page = client().get_mount_target_snapshot_diff_page("d-1", boost::none, boost::none);

  EXPECT_TRUE(page.isShouldRetryPage());
  EXPECT_EQ(page.getNextPageToken(), "n");
  ASSERT_EQ(page.getObjectList().size(), 2u);
  // The null keeps its place in the list, so the real record stays at index 1 as in the reply.
  EXPECT_EQ(page.getObjectList()[0], nullptr);
  auto object = page.getObjectList()[1];
  EXPECT_EQ(object->getPath(), "/x");
  // 4294967296 is 2 to the power of 32, one more than 32 bits can hold; a size cut to 32 bits
  // would read 0.
  EXPECT_EQ(object->getSize(), 4294967296LL);
  EXPECT_EQ(object->getObjectType(), "FILE");
  // The timestamp is parsed into a date on loading, so it is written out as ISO 8601 again to
  // compare it with the text that was sent.
  EXPECT_EQ(object->getModificationTimestamp().to_string(utility::datetime::ISO_8601),
            "2024-03-01T10:20:30Z");
}

}  // namespace
