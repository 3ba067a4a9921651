// File server and mount target reads: exact requests, replies, log lines,
// the missing-status codes, and uuid handling in paths.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include "ClientFixture.h"

using pemblor::test::ClientTest;
using pemblor::test::index_of;
using pemblor::test::raised_by;
using pemblor::test::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class FileServerReadTest : public ClientTest {};

TEST_F(FileServerReadTest, ReturnsTheLoadedReplyAndLogsIt) {
  const std::string reply =
      R"({"status":{"state":"COMPLETE","name":"fs1","resources":{}},"metadata":{"uuid":"fs-1","kind":"file_server"},"api_version":"3.0"})";
  // The reply is registered before the client call, because get_file_server runs the whole
  // exchange before it returns.
  service.reply("GET", api("/file_servers"), Reply::json(200, reply));
  auto response = client().get_file_server();

  // ASSERT rather than EXPECT: the next line reads through getStatus(), so the test has to stop
  // here when no status was loaded.
  ASSERT_TRUE(response->statusIsSet());
  EXPECT_EQ(response->getStatus()->getState(), "COMPLETE");
  EXPECT_EQ(response->getMetadata()->getUuid(), "fs-1");
  auto requests = service.requests();
  // Stops the test before requests[0] is read from an empty list, and also proves that one call
  // sends exactly one request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/pemblor/v3/file_servers");
  std::string url = service.baseUrl() + "/file_servers";
  EXPECT_TRUE(log_has("INFO", "Get file server called with url : " + url));
  EXPECT_TRUE(log_has("INFO", "Perform Request called with url: " + url));
  // Written back with its members sorted.
  std::string sorted = web::json::value::parse(reply).serialize();
  // Parsing and serializing puts the expected text in the log's form: compact, with "api_version"
  // first, then "metadata", then "status", although the reply had "status" first.
  EXPECT_TRUE(log_has("INFO", "Get file server response:\n " + sorted));
}

// A reply without "status" (or with "status": null) is logged, then refused
// with code 16; what loading added to the reply shows in the log.
class FileServerWithoutStatusTest : public ClientTest,
                                    public ::testing::WithParamInterface<std::string> {};

TEST_P(FileServerWithoutStatusTest, RaisesCode16AfterItsLines) {
  service.reply("GET", api("/file_servers"), Reply::json(200, GetParam()));
  auto e = raised_by([&] { client().get_file_server(); });
  EXPECT_EQ(e.get_error_code(), PemblorError::FILE_SERVER_STATUS_NOT_FOUND);
  EXPECT_STREQ(e.what(), "GET_STATUS_NOT_FOUND");

  auto messages = log_messages();
  long error = index_of(messages, "Get file server failed with exception : GET_STATUS_NOT_FOUND");
  // At least 1, not 0, because the line before the error is read next; an error at index 0 would
  // make that index -1.
  ASSERT_GE(error, 1);
  // Only the start of the message is matched, since the rest depends on what loading added.
  EXPECT_THAT(messages[error - 1], HasSubstr("Get file server response:\n "));
  // Loading added the required "metadata" that the reply lacked.
  EXPECT_THAT(messages[error - 1], HasSubstr(R"("metadata":)"));
  // The search above looked at message texts alone; this also pins the level to ERROR.
  EXPECT_TRUE(log_has("ERROR", "Get file server failed with exception : GET_STATUS_NOT_FOUND"));
}

INSTANTIATE_TEST_SUITE_P(Replies, FileServerWithoutStatusTest,
                         ::testing::Values(R"({"api_version":"3.0"})",
                                           R"({"api_version":"3.0","status":null})"));

TEST_F(FileServerReadTest, ReplyThatIsNotJsonRaisesTheJsonError) {
  service.reply("GET", api("/file_servers"), Reply::json(200, "not json"));
  EXPECT_THROW(client().get_file_server(), web::json::json_exception);
  // Also for the reader's error on a high surrogate escape without its low one.
  service.reply("GET", api("/file_servers"), Reply::json(200, R"({"a":"\ud800\u0041"})"));
  EXPECT_THROW(client().get_file_server(), web::json::json_exception);
  auto entries = log_entries();
  // Runs after both failed calls, so it covers the two of them: a parsing error reaches the caller
  // without an ERROR line, unlike a missing status.
  EXPECT_FALSE(std::any_of(entries.begin(), entries.end(),
                           [](const auto& e) { return e.level == "ERROR"; }));
}

// Mount target list: the body holds only the arguments given, keys sorted.
struct ListCase {
  // Used both as the printed value and as the test name suffix, so it must be unique within the
  // suite and hold only letters, digits and underscores.
  const char* name;
  // boost::none leaves the key out of the body altogether, which is not the same as sending 0.
  boost::optional<unsigned int> offset;
  boost::optional<unsigned int> length;
  // Compared as plain text with what was sent, so key order and spacing count.
  std::string body;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ListCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class MountTargetListTest : public ClientTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(MountTargetListTest, SendsTheBodyOfItsArguments) {
  service.reply("POST", api("/mount_targets/list"),
                Reply::json(200, R"({"api_version":"3.0","metadata":{"total_matches":0}})"));
  auto response = client().get_mount_target(GetParam().offset, GetParam().length);

  // The reply has no "entities" key, and the getter still gives an empty list.
  EXPECT_TRUE(response->getEntities().empty());
  EXPECT_EQ(response->getApiVersion(), "3.0");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/pemblor/v3/mount_targets/list");
  EXPECT_EQ(requests[0].body, GetParam().body);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

// The last case pins how large unsigned values are written: their 32 bits are read as a signed
// number. 4294967295 is 2^32 - 1, all bits set, and goes out as -1; 2147483648 is 2^31 and goes
// out as -2147483648.
INSTANTIATE_TEST_SUITE_P(Arguments, MountTargetListTest,
                         ::testing::Values(ListCase{"none", boost::none, boost::none, "{}"},
                                           ListCase{"offset", 5u, boost::none, R"({"offset":5})"},
                                           ListCase{"length", boost::none, 20u, R"({"length":20})"},
                                           ListCase{"both", 5u, 20u, R"({"length":20,"offset":5})"},
                                           ListCase{"bits_kept", 4294967295u, 2147483648u,
                                                    R"({"length":-2147483648,"offset":-1})"}),
                         [](const auto& info) { return std::string(info.param.name); });

class MountTargetListReplyTest : public ClientTest {};

TEST_F(MountTargetListReplyTest, LogsTheReplyAsReceivedAndLoadsEntities) {
  const std::string reply =
      R"({"metadata":{"length":2,"total_matches":2},"entities":[{"metadata":{"uuid":"mt-1","kind":"mount_target"}},null],"api_version":"3.0"})";
  service.reply("POST", api("/mount_targets/list"), Reply::json(200, reply));
  auto response = client().get_mount_target(boost::none, 2u);

  ASSERT_EQ(response->getEntities().size(), 2u);
  EXPECT_EQ(response->getEntities()[0]->getMetadata()->getUuid(), "mt-1");
  // A null in the array keeps its place as a null pointer, so code walking the entities must check
  // each one before using it.
  EXPECT_EQ(response->getEntities()[1], nullptr);
  std::string url = service.baseUrl() + "/mount_targets/list";
  auto messages = log_messages();
  long called = index_of(messages, "mount_targets list called with url: " + url);
  long returned = index_of(
      messages, "mount_targets list returned: " + web::json::value::parse(reply).serialize());
  EXPECT_GE(called, 0);
  // With called at 0 or above, a larger index here shows that both lines exist and that the reply
  // was logged after the call.
  EXPECT_GT(returned, called);
}

class MountTargetReadTest : public ClientTest {};

TEST_F(MountTargetReadTest, ReadsOneByUuid) {
  const std::string reply =
      R"({"status":{"state":"COMPLETE","name":"share","resources":{}},"metadata":{"uuid":"7f3c-11","kind":"mount_target"},"api_version":"3.0"})";
  service.reply("GET", api("/mount_targets/7f3c-11"), Reply::json(200, reply));
  // The explicit std::string selects the overload that reads one mount target by uuid, not the one
  // taking offset and length.
  auto response = client().get_mount_target(std::string("7f3c-11"));

  EXPECT_EQ(response->getStatus()->getState(), "COMPLETE");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].body, "");
  std::string url = service.baseUrl() + "/mount_targets/7f3c-11";
  EXPECT_TRUE(log_has("INFO", "Get Mount Target called with url: " + url));
  EXPECT_TRUE(
      log_has("INFO", "Get Mount Target response : " + web::json::value::parse(reply).serialize()));
}

TEST_F(MountTargetReadTest, ReplyWithoutStatusIsLoggedAsReceivedThenRaises32) {
  service.reply("GET", api("/mount_targets/m1"), Reply::json(200, R"({"api_version":"3.0"})"));
  auto e = raised_by([&] { client().get_mount_target(std::string("m1")); });
  // what() has the same text as for a file server without status, so only the code tells the two
  // failures apart.
  EXPECT_EQ(e.get_error_code(), PemblorError::MOUNT_TARGET_STATUS_NOT_FOUND);
  EXPECT_STREQ(e.what(), "GET_STATUS_NOT_FOUND");

  auto messages = log_messages();
  long error = index_of(
      messages, "Mount_target_intent_response failed with exception : GET_STATUS_NOT_FOUND");
  // Guards the index error - 1 used below.
  ASSERT_GE(error, 1);
  // Logged before loading: nothing added.
  EXPECT_EQ(messages[error - 1], R"(Get Mount Target response : {"api_version":"3.0"})");
}

// A uuid is one path segment: encoded so that it cannot change the URL.
struct SegmentCase {
  // Raw text as the caller passes it.
  std::string uuid;
  // Expected last segment only; the test puts the fixed path in front of it.
  std::string target;
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.target; }

class MountTargetUuidTest : public ClientTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(MountTargetUuidTest, TravelsAsOnePathSegment) {
  std::string target = "/api/pemblor/v3/mount_targets/" + GetParam().target;
  // The reply carries a status because a read without one raises, which would end the test before
  // the target is compared.
  service.reply("GET", target,
                Reply::json(200, R"({"api_version":"3.0","status":{"state":"COMPLETE"}})"));
  client().get_mount_target(GetParam().uuid);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared in its encoded form: a decoded target would hide whether a slash was sent as %2F or
  // as a real separator.
  EXPECT_EQ(requests[0].target, target);
}

// Letters, digits and "-._~" pass unchanged, and other bytes become % and two hex digits. In "50%
// off &x=1" the percent sign turns into %25, each space into %20, & into %26 and = into %3D. The
// two UTF-8 bytes of the accented letter are encoded one by one. "../admin" keeps its dots, but
// with %2F it is no longer a parent step, and "..." has no special meaning in a path.
INSTANTIATE_TEST_SUITE_P(Uuids, MountTargetUuidTest,
                         ::testing::Values(SegmentCase{"Az09-._~", "Az09-._~"},
                                           SegmentCase{"a/b?c#d", "a%2Fb%3Fc%23d"},
                                           SegmentCase{"50% off &x=1", "50%25%20off%20%26x%3D1"},
                                           SegmentCase{"../admin", "..%2Fadmin"},
                                           SegmentCase{"...", "..."},
                                           SegmentCase{"caf\xc3\xa9", "caf%C3%A9"}));

class InvalidUuidTest : public ClientTest, public ::testing::WithParamInterface<std::string> {};

// No reply is registered, because the call must fail before anything is sent.
TEST_P(InvalidUuidTest, IsRefusedWithCode4BeforeAnyRequest) {
  auto e = raised_by([&] { client().get_mount_target(GetParam()); });
  EXPECT_EQ(e.get_error_code(), PemblorError::INVALID_ARGUMENT);
  // The rejected value is quoted as given, so an empty uuid still shows, as a pair of quotes.
  EXPECT_EQ(std::string(e.what()), "Invalid uuid: \"" + GetParam() + "\"");
  EXPECT_TRUE(log_has("ERROR", "Invalid uuid: \"" + GetParam() + "\""));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_FALSE(log_has("INFO", "Perform Request called"));
}

// Encoding cannot help these three. An empty uuid adds no segment, and dots are unreserved
// characters that stay as they are, so "." and ".." would still be read as the current and the
// parent path.
INSTANTIATE_TEST_SUITE_P(Uuids, InvalidUuidTest, ::testing::Values("", ".", ".."));

}  // namespace
