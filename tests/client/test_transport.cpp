// The client's transport over real HTTPS: request shape, retry in virtual
// time, error replies, cookies, bodies, TLS verification, the "no handle"
// path, and argument checks.

#include <cpprest/json.h>
#include <gmock/gmock.h>

#include <type_traits>

#include "ClientFixture.h"
#include "TestTls.h"

using namespace std::chrono_literals;
using pemblor::test::ClientOptions;
using pemblor::test::ClientTest;
using pemblor::test::FakeFileService;
using pemblor::test::raised_by;
using pemblor::test::Reply;
using pemblor::test::ServerCert;
using pemblor::test::TestTls;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The two raw literals join without a space or line break, so size() is the exact byte count of
// the reply body, which the download size check relies on.
const std::string kFileServerReply = R"({"api_version":"3.0","metadata":{"kind":"file_server"},)"
                                     R"("status":{"state":"COMPLETE"}})";

// Gives whole seconds in the unit of clock.pauses(), so the two vectors compare directly: {1, 2}
// becomes 1000 ms and 2000 ms. The conversion to the finer unit loses nothing.
std::vector<std::chrono::milliseconds> seconds_list(std::initializer_list<int> values) {
  std::vector<std::chrono::milliseconds> out;
  for (int v : values) out.push_back(std::chrono::seconds(v));
  return out;
}

class TransportTest : public ClientTest {};

// Checks the whole shape of a GET as the service received it, not as the client meant to send it.
TEST_F(TransportTest, RequestCarriesCredentialsJsonHeadersAndNoBody) {
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  client().get_file_server();

  auto requests = service.requests();
  // An ASSERT, because requests[0] below would read past the end of an empty vector.
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/api/pemblor/v3/file_servers");
  // base64("backup-operator:pw-Tr0ub4dor&3-secret")
  EXPECT_EQ(r.header("Authorization"),
            "Basic YmFja3VwLW9wZXJhdG9yOnB3LVRyMHViNGRvciYzLXNlY3JldA==");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.body, "");
  // An empty body alone would not show this: a GET sent with "Content-Length: 0" also arrives with
  // an empty body.
  EXPECT_FALSE(r.hasHeader("Content-Length"));
  // The size comes back as a double. A byte count this small is held exactly, so plain equality is
  // enough.
  EXPECT_EQ(client().get_download_size(), static_cast<double>(kFileServerReply.size()));
}

// The single prepared reply answers all three calls. The connection count is the real check: a
// client that made a new handle for each call, or closed the connection after it, would show 3
// instead of 1.
TEST_F(TransportTest, OneConnectionServesSuccessiveRequests) {
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  for (int i = 0; i < 3; ++i) client().get_file_server();
  EXPECT_EQ(service.requests().size(), 3u);
  EXPECT_EQ(service.connections(), 1u);
}

// A libcurl handle keeps its options from one transfer to the next, so a method or body set for a
// POST would still be there for the following GET. The calls therefore alternate: POST then GET,
// PUT then DELETE, each bodiless request directly after one with a body.
TEST_F(TransportTest, BodilessRequestAfterPostCarriesNoBody) {
  service.reply("POST", api("/mount_targets/list"), Reply::json(200, R"({"api_version":"3.0"})"));
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  service.reply("DELETE", api("/thing"), Reply::json(200, "{}"));
  service.reply("PUT", api("/thing"), Reply::json(200, "{}"));

  CurlClient& c = client();
  c.get_mount_target(5u, boost::none);
  c.get_file_server();
  c.set_post_field_and_perform_request(R"({"a":1})", service.baseUrl() + "/thing", "PUT");
  c.perform_request(service.baseUrl() + "/thing", "DELETE");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  // The absent second argument leaves no member behind, neither null nor 0; only the offset is
  // written.
  EXPECT_EQ(requests[0].body, R"({"offset":5})");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_FALSE(requests[1].hasHeader("Content-Length"));
  EXPECT_EQ(requests[2].method, "PUT");
  EXPECT_EQ(requests[2].body, R"({"a":1})");
  EXPECT_EQ(requests[3].method, "DELETE");
  EXPECT_EQ(requests[3].body, "");
  EXPECT_FALSE(requests[3].hasHeader("Content-Length"));
}

// libcurl must not rewrite a path: dot segments go out exactly as given.
TEST_F(TransportTest, PathGoesOutAsGiven) {
  // By default libcurl would shorten this path to /a/c before sending. The reply is registered
  // under the unshortened path, and the recorded target must equal it.
  const std::string path = api("/a/./b/../c");
  service.reply("GET", path, Reply::json(200, "{}"));
  client().perform_request(service.baseUrl() + "/a/./b/../c", "GET");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, path);
}

// Only https: a plain-http URL is refused by libcurl on every attempt.
TEST_F(TransportTest, PlainHttpIsRefused) {
  // Host and port are those a normal request would use, so the scheme is the only thing wrong with
  // this URL.
  std::string url = "http://" + service.host() + ":9440/api/pemblor/v3/file_servers";
  auto e = raised_by([&] { client({2, 3}).perform_request(url, "GET"); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  // With a limit of 3 seconds the pauses 1 + 2 use it up exactly, so even a failure that cannot
  // mend itself goes through the ordinary retry.
  EXPECT_EQ(clock.pauses(), seconds_list({1, 2}));
  EXPECT_TRUE(log_has("ERROR", std::string("Perform request failed with error: ") +
                                   curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)));
  EXPECT_TRUE(service.requests().empty());
  // The scheme is refused before a connection is opened, so the service sees neither a request nor
  // a connection.
  EXPECT_EQ(service.connections(), 0u);
}

// The replies are used in the order they were registered. Only the first sets a cookie, so the
// cookie in the second request must have been kept by the client between the calls.
TEST_F(TransportTest, CookiesSetByTheServiceGoOutWithLaterRequests) {
  service.reply("GET", api("/file_servers"),
                Reply::json(200, kFileServerReply).header("Set-Cookie", "session=abc123; Path=/"));
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  client().get_file_server();
  client().get_file_server();

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].hasHeader("Cookie"));
  // Only the name and value go back; the Path attribute tells the client where the cookie applies
  // and is not sent.
  EXPECT_EQ(requests[1].header("Cookie"), "session=abc123");
}

// Retry: every attempt fails; the pauses run in virtual time and are counted.
struct RetryCase {
  // The limit is held against the sum of the pauses, not against the number of attempts.
  std::uint32_t retry_seconds;
  std::vector<std::chrono::milliseconds> pauses;
};

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages,
// which then read "10 s" instead of a dump of the struct's bytes.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.retry_seconds << " s"; }

class RetryTest : public ClientTest, public ::testing::WithParamInterface<RetryCase> {};

// The one registered reply resets the connection every time, so the client can only stop by
// reaching its limit. After the last pause it gives up without another attempt, which is why
// attempts and pauses are equal in number.
TEST_P(RetryTest, FailedTransfersArePausedAndDoubledUntilTheLimit) {
  service.reply("GET", api("/file_servers"), Reply::reset());
  auto e = raised_by([&] { client({2, GetParam().retry_seconds}).get_file_server(); });

  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  EXPECT_STREQ(e.what(), "Failed to perform curl request");
  EXPECT_EQ(clock.pauses(), GetParam().pauses);
  // One attempt before each pause.
  EXPECT_EQ(service.requests().size(), GetParam().pauses.size());
  EXPECT_TRUE(log_has("ERROR", "Perform request failed with error: "));
}

// Pauses start at 1 second, double, and stay at 30 once 32 would be next; they go on until their
// sum reaches the limit. For 10: 1 + 2 + 4 = 7 is too little, so 8 more follow. For 61: 1 + 2 + 4
// + 8 + 16 + 30 is exactly 61 and ends it, while 62 needs one more pause of 30. A limit of 0 still
// gives one attempt and one pause.
INSTANTIATE_TEST_SUITE_P(
    Limits, RetryTest,
    ::testing::Values(RetryCase{0, seconds_list({1})}, RetryCase{1, seconds_list({1})},
                      RetryCase{3, seconds_list({1, 2})}, RetryCase{10, seconds_list({1, 2, 4, 8})},
                      RetryCase{61, seconds_list({1, 2, 4, 8, 16, 30})},
                      RetryCase{62, seconds_list({1, 2, 4, 8, 16, 30, 30})},
                      RetryCase{150, seconds_list({1, 2, 4, 8, 16, 30, 30, 30, 30})}),
    [](const auto& info) { return "limit_" + std::to_string(info.param.retry_seconds) + "s"; });

// Each way a connection can fail is a failed attempt; the attempt after it
// starts with an empty reply.
struct FailureCase {
  // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  Reply failure;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedAttemptTest : public ClientTest, public ::testing::WithParamInterface<FailureCase> {};

// Uses a POST so that the retry must also send its body again. The first attempt fails in the
// given way and the second gets the good reply.
TEST_P(FailedAttemptTest, IsRetriedAndLeavesNothingInTheNextReply) {
  const std::string good = R"({"api_version":"3.0","entities":[]})";
  service.reply("POST", api("/mount_targets/list"), GetParam().failure);
  service.reply("POST", api("/mount_targets/list"), Reply::json(200, good));
  client({2, 30}).get_mount_target(boost::none, boost::none);

  EXPECT_EQ(clock.pauses(), seconds_list({1}));
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both arguments are absent, which gives an empty object. Finding it in the second request shows
  // that the failed attempt did not use the body up.
  EXPECT_EQ(requests[1].body, "{}");
  // The good reply must follow the prefix directly. Bytes kept from a reply that broke off halfway
  // would stand between the two, and the text would not be found.
  EXPECT_TRUE(log_has("INFO", "set_post_field_and_perform_request response:\n " + good));
  // The error line belongs to a request that is given up. One that succeeds on a later attempt
  // must not leave it in the log.
  EXPECT_FALSE(log_has("ERROR", "Perform request failed"));
}

// The partial body is the case that tests the clearing of the reply: there the client has already
// received some bytes when the transfer fails.
INSTANTIATE_TEST_SUITE_P(
    Modes, FailedAttemptTest,
    ::testing::Values(FailureCase{"close", Reply::close()}, FailureCase{"reset", Reply::reset()},
                      FailureCase{
                          "partial_body",
                          Reply::partialBody(R"({"api_version":"3.0","entities":[{"x":1}]})", 12)}),
    [](const auto& info) { return std::string(info.param.name); });

// The other tests only count pauses; this one shows that the client really sleeps when virtual
// time is off. A limit of 1 second keeps it to a single pause.
TEST_F(TransportTest, RealClockPausesForReal) {
  use_real_clock();
  service.reply("GET", api("/file_servers"), Reply::reset());
  // The steady clock cannot be set back or forward while the test runs, as the system clock can.
  auto start = std::chrono::steady_clock::now();
  auto e = raised_by([&] { client({2, 1}).get_file_server(); });
  auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  // Nothing was recorded in virtual time, so the elapsed time below comes from real sleeping.
  EXPECT_TRUE(clock.pauses().empty());
  EXPECT_GE(elapsed, 1s);
  // The upper bound is wide so that a slow machine does not fail the test; it only catches a wait
  // far beyond the one pause.
  EXPECT_LT(elapsed, 10s);
  EXPECT_EQ(service.requests().size(), 1u);
}

// The limit of 5 seconds leaves room after the first pause of 1 second, so the second attempt
// takes place and gets the good reply.
TEST_F(TransportTest, RealClockRetrySucceedsAfterOnePause) {
  use_real_clock();
  service.reply("GET", api("/file_servers"), Reply::close());
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  auto start = std::chrono::steady_clock::now();
  client({2, 5}).get_file_server();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(service.requests().size(), 2u);
}

// Status codes: below 400 is a reply, 400 and above an error reply (code 3).
struct StatusCase {
  unsigned status;
  bool error;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }

class StatusTest : public ClientTest, public ::testing::WithParamInterface<StatusCase> {};

// The same body goes out with every status, so the status alone decides whether it is returned
// unchanged or decoded into an exception.
TEST_P(StatusTest, FourHundredAndAboveIsAnErrorReply) {
  const std::string body = R"({"message_list":[{"reason":"BAD","message":"no"}]})";
  service.reply("GET", api("/x"), Reply::json(GetParam().status, body));
  std::string url = service.baseUrl() + "/x";
  if (GetParam().error) {
    auto e = raised_by([&] { client().perform_request(url, "GET"); });
    EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
    EXPECT_STREQ(e.what(), R"("BAD". Message: "no")");
  } else {
    // The body is returned even though it looks like an error message: below 400 its content is
    // not examined.
    EXPECT_EQ(client().perform_request(url, "GET"), body);
  }
  EXPECT_TRUE(clock.pauses().empty());  // error replies are not retried
}

// 399 and 400 stand on either side of the limit. 302 shows that a redirect status is handed back
// as an ordinary reply.
INSTANTIATE_TEST_SUITE_P(Codes, StatusTest,
                         ::testing::Values(StatusCase{200, false}, StatusCase{201, false},
                                           StatusCase{302, false}, StatusCase{399, false},
                                           StatusCase{400, true}, StatusCase{401, true},
                                           StatusCase{404, true}, StatusCase{500, true},
                                           StatusCase{503, true}),
                         [](const auto& info) { return std::to_string(info.param.status); });

// Error reply decoding: the first message's reason (and message) as JSON
// text; a reply that cannot be decoded is named by its status.
struct DecodeCase {
  // Names the test and the printed case, so it must be unique within the list below.
  const char* name;
  unsigned status;
  std::string body;
  // What the exception must say, character for character, including the quotes of a JSON string.
  std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class ErrorReplyTest : public ClientTest, public ::testing::WithParamInterface<DecodeCase> {};

// The decoded text must appear twice, in the exception and in the log. It is logged as INFO and
// not as ERROR, since the transfer itself succeeded.
TEST_P(ErrorReplyTest, TextIsDecodedOrNamedByStatus) {
  service.reply("GET", api("/x"), Reply::json(GetParam().status, GetParam().body));
  auto e = raised_by([&] { client().perform_request(service.baseUrl() + "/x", "GET"); });
  EXPECT_EQ(e.get_error_code(), PemblorError::HTTP_ERROR_REPLY);
  EXPECT_EQ(std::string(e.what()), GetParam().text);
  EXPECT_TRUE(log_has("INFO", "Perform request response:\n " + GetParam().text));
  EXPECT_FALSE(log_has("ERROR", GetParam().text));
}

// The values are written as JSON, so a string keeps its quotes and escapes while the number 42
// stands bare. A message that is present but null is still shown, as "Message: null"; an absent
// one drops that part altogether. Only the first entry counts, and if it gives no reason the text
// falls back to the status, even when it has a message.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ErrorReplyTest,
    ::testing::Values(
        DecodeCase{"reason_and_message", 404,
                   R"({"message_list":[{"reason":"NOT_FOUND","message":"no such entity"},)"
                   R"({"reason":"SECOND","message":"ignored"}]})",
                   R"("NOT_FOUND". Message: "no such entity")"},
        DecodeCase{"reason_only", 409, R"({"message_list":[{"reason":"CONFLICT"}]})",
                   R"("CONFLICT")"},
        DecodeCase{"escapes_kept", 400, R"({"message_list":[{"reason":"a\"b\\c"}]})",
                   R"("a\"b\\c")"},
        DecodeCase{"number_reason", 500, R"({"message_list":[{"reason":42,"message":null}]})",
                   "42. Message: null"},
        DecodeCase{"not_json", 502, "<html>Bad gateway</html>", "HTTP status 502"},
        DecodeCase{"empty_body", 503, "", "HTTP status 503"},
        DecodeCase{"no_message_list", 404, R"({"error":"x"})", "HTTP status 404"},
        DecodeCase{"empty_message_list", 404, R"({"message_list":[]})", "HTTP status 404"},
        DecodeCase{"message_list_not_array", 404, R"({"message_list":{"reason":"X"}})",
                   "HTTP status 404"},
        DecodeCase{"first_entry_null", 404, R"({"message_list":[null]})", "HTTP status 404"},
        DecodeCase{"first_entry_without_reason", 401, R"({"message_list":[{"message":"m"}]})",
                   "HTTP status 401"},
        // A high surrogate escape not followed by a low one.
        DecodeCase{"broken_surrogate_pair", 404,
                   R"({"message_list":[{"reason":"\ud800\u0041","message":"m"}]})",
                   "HTTP status 404"}),
    [](const auto& info) { return std::string(info.param.name); });

// Verification stays on: a certificate of an unknown issuer or for another
// name fails the transfer (code 2), as does the fake's own CA once the test
// no longer trusts it.
class UntrustedIssuerTest : public ClientTest {
 protected:
  // The certificate is chosen in the constructor because the fixture is handed its service options
  // there, before any test body runs. TEST_F creates the fixture without arguments, so each
  // certificate needs a class of its own.
  UntrustedIssuerTest() : ClientTest(FakeFileService::Options{ServerCert::UntrustedIssuer}) {}
};
class WrongNameTest : public ClientTest {
 protected:
  WrongNameTest() : ClientTest(FakeFileService::Options{ServerCert::WrongName}) {}
};

// Shared by the three certificate tests. The caller must have set up the bad certificate or the
// lost trust beforehand, since the client passed in already exists.
void expect_verification_failure(ClientTest& test, CurlClient& c, FakeFileService& service,
                                 pemblor::test::VirtualClock& clock) {
  // A good reply is ready, so if the connection were accepted the call would succeed and the test
  // would fail on the missing error.
  service.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, kFileServerReply));
  auto e = raised_by([&] { c.get_file_server(); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  // A failed verification is retried like any other failed transfer; under the default options of
  // client() that means one pause.
  EXPECT_EQ(clock.pauses(), seconds_list({1}));
  EXPECT_TRUE(service.requests().empty()) << "no request may pass an unverified connection";
  (void)test;
}

TEST_F(UntrustedIssuerTest, FailsWithCode2) {
  expect_verification_failure(*this, client(), service, clock);
}

TEST_F(WrongNameTest, FailsWithCode2) {
  expect_verification_failure(*this, client(), service, clock);
}

TEST_F(TransportTest, UnknownTestCaFailsWithCode2) {
  // Must come before client() and have a name: it works for as long as it lives, and an unnamed
  // temporary would be gone before the client is made.
  pemblor::test::ScopedDistrustTestCa distrust;
  expect_verification_failure(*this, client(), service, clock);
}

TEST_F(TransportTest, WithoutHandleEveryRequestFailsThroughTheRetry) {
  // Must come before client(), whose constructor asks for the handle.
  TestTls::failNextHandles(1);
  CurlClient& c = client({2, 10});
  // The constructor only logs the failure and does not raise; the error reaches the caller with
  // the first request.
  EXPECT_TRUE(log_has("ERROR", "Curl Initialization Failed"));
  EXPECT_FALSE(log_has("INFO", "base_url : "));
  EXPECT_EQ(c.get_download_size(), 0.0);

  auto e = raised_by([&] { c.get_file_server(); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  // The same pauses as for a client with a handle and a limit of 10 seconds: 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(clock.pauses(), seconds_list({1, 2, 4, 8}));
  // Without this the pauses of the second call would be added to those of the first. Each call
  // starts again at 1 second.
  clock.clear();
  e = raised_by([&] { c.get_mount_target(1u, 2u); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  EXPECT_EQ(clock.pauses(), seconds_list({1, 2, 4, 8}));
  EXPECT_TRUE(service.requests().empty());
  // Destruction must also work without a handle; the final log line shows that the destructor ran.
  destroy_client();
  EXPECT_EQ(log_messages().back(), "Curl destructor called");
}

TEST_F(TransportTest, ClientCannotBeCopied) {
  // Checked while compiling, so there is nothing to run. With a copy, two destructors would
  // release one handle.
  static_assert(!std::is_copy_constructible<CurlClient>::value, "owns its handle");
  static_assert(!std::is_copy_assignable<CurlClient>::value, "owns its handle");
}

// Host argument: only a host name or address; nothing that changes the URL.
class BadHostTest : public ClientTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadHostTest, ConstructorRefusesWithCode4) {
  // The counter runs on across tests, so the test compares it with its value beforehand and not
  // with zero.
  std::size_t shim_calls = TestTls::shimCalls();
  std::string user = kUser, password = kPassword, host = GetParam();
  // Built directly instead of through client(), but with the fixture's log folder, so that log_has
  // can find the message.
  auto e = raised_by([&] { CurlClient c(user, password, host, "", 2, log_dir().string(), 0); });
  EXPECT_EQ(e.get_error_code(), PemblorError::INVALID_ARGUMENT);
  EXPECT_TRUE(log_has("ERROR", "Invalid host name"));
  EXPECT_EQ(TestTls::shimCalls(), shim_calls) << "no handle is made for a bad host";
}

// The case with the NUL byte needs its explicit length: as a plain literal it would end after "a"
// and be a valid host. An IPv6 address is accepted only in brackets, so "::1" is refused, and so
// is a port after the host, because the client adds its own.
INSTANTIATE_TEST_SUITE_P(Hosts, BadHostTest,
                         ::testing::Values("", "evil.example/path", "a?b", "a#b", "user@host",
                                           "host:1234", "a b", "a\tb", "a\nb",
                                           std::string("a\0b", 3), "a\x7f", "[::1", "[]", "[zz::1]",
                                           "[::1]:80", "::1"));

class GoodHostTest : public ClientTest, public ::testing::WithParamInterface<std::string> {};

// Nothing is sent, so the names need not exist. The logged base URL shows that the host is taken
// over unchanged, brackets included.
TEST_P(GoodHostTest, IsAccepted) {
  CurlClient& c = client({2, 0, GetParam()});
  (void)c;
  EXPECT_TRUE(log_has("INFO", "base_url : https://" + GetParam() + ":9440/api/pemblor/v3"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, GoodHostTest,
                         ::testing::Values("localhost", "127.0.0.1", "files-01.corp.example",
                                           "[::1]", "[fe80::1:2]", "host_name"));

// Walks through a successful call and three kinds of failure: an error reply, a refused argument
// and a failed transfer. Each has its own way of making up its text.
TEST_F(TransportTest, PasswordNeverReachesLogOrExceptions) {
  service.reply("POST", api("/mount_targets/list"), Reply::json(200, R"({"api_version":"3.0"})"));
  service.reply("GET", api("/file_servers"),
                Reply::json(401, R"({"message_list":[{"reason":"UNAUTHORIZED"}]})"));
  CurlClient& c = client({1, 0});
  c.get_mount_target(boost::none, boost::none);
  std::vector<std::string> texts;
  texts.push_back(raised_by([&] { c.get_file_server(); }).what());
  texts.push_back(raised_by([&] { c.get_mount_target(std::string("..")); }).what());
  texts.push_back(raised_by([&] { c.perform_request("https://127.0.0.1:1/none", "GET"); }).what());
  // Done before the log is read, so that the destructor's output is searched as well.
  destroy_client();

  std::string log = log_text();
  // Guards the next check, which an empty or unread log would pass without proving anything.
  EXPECT_THAT(log, HasSubstr("Initializing Curl"));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
  for (const auto& t : texts) EXPECT_THAT(t, Not(HasSubstr(kPassword)));
}

// The code may be changed after construction while the text stays fixed, and a copy must carry
// both.
TEST(PemblorExceptionTest, StartsWithCode1AndKeepsItsMessage) {
  PemblorException e("some text\nwith a line break");
  EXPECT_EQ(e.get_error_code(), PemblorError::NOT_SET);
  EXPECT_STREQ(e.what(), "some text\nwith a line break");
  e.set_error_code(PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS);
  PemblorException copy = e;
  EXPECT_EQ(copy.get_error_code(), PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS);
  EXPECT_STREQ(copy.what(), e.what());
  // Callers may catch std::exception, so the text must also be reachable through the base class.
  const std::exception& base = copy;
  EXPECT_STREQ(base.what(), "some text\nwith a line break");
}

// The numbers are written out here a second time on purpose: after a renumbering every use by name
// still compiles, and only this table fails.
TEST(PemblorExceptionTest, CodesHaveTheirFixedNumbers) {
  const std::pair<PemblorError, int> table[] = {
      {PemblorError::NOT_SET, 1},
      {PemblorError::CURL_REQUEST_FAILED, 2},
      {PemblorError::HTTP_ERROR_REPLY, 3},
      {PemblorError::INVALID_ARGUMENT, 4},
      {PemblorError::FILE_SERVER_STATUS_NOT_FOUND, 16},
      {PemblorError::MOUNT_TARGET_STATUS_NOT_FOUND, 32},
      {PemblorError::SNAPSHOT_STATUS_NOT_FOUND, 256},
      {PemblorError::SNAPSHOT_CREATE_FAILED, 257},
      {PemblorError::SNAPSHOT_DELETE_TIMED_OUT, 258},
      {PemblorError::SNAPSHOT_DELETE_FAILED, 259},
      {PemblorError::SNAPSHOT_CREATE_MAX_SNAPSHOTS, 260},
      {PemblorError::PARTNER_SERVER_STATUS_NOT_FOUND, 512},
      {PemblorError::PARTNER_SERVER_CREATE_FAILED, 513},
      {PemblorError::PARTNER_SERVER_READ_FAILED, 514},
      {PemblorError::PARTNER_SERVER_UPDATE_FAILED, 515},
      {PemblorError::PARTNER_SERVER_DELETE_TIMED_OUT, 516},
      {PemblorError::PARTNER_SERVER_DELETE_FAILED, 517},
      {PemblorError::NOTIFICATION_POLICY_READ_FAILED, 768},
      {PemblorError::NOTIFICATION_POLICY_STATUS_NOT_FOUND, 769},
      {PemblorError::NOTIFICATION_POLICY_CREATE_FAILED, 770},
      {PemblorError::NOTIFICATION_POLICY_UPDATE_READ_FAILED, 771},
      {PemblorError::NOTIFICATION_POLICY_UPDATE_FAILED, 772},
      {PemblorError::NOTIFICATION_POLICY_DELETE_TIMED_OUT, 773},
      {PemblorError::NOTIFICATION_POLICY_DELETE_FAILED, 774},
  };
  for (const auto& [code, number] : table) EXPECT_EQ(static_cast<int>(code), number);
  static_assert(sizeof(PemblorError) == 4, "a 32-bit enumeration");
}

}  // namespace
