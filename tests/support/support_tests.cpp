// Self-tests of the fake file service and the test TLS trust, driven by plain
// libcurl the way the client drives it.
#include "FakeFileService.h"
#include "TestTls.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" CURL* support_shim_probe_easy_init();

namespace pemblor::test {
namespace {

using std::chrono::milliseconds;

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using Handle = std::unique_ptr<CURL, CurlFree>;

// `code` is the outcome of the transfer and `status` the HTTP status: a 404 still has CURLE_OK,
// while a connection that dies before any response leaves `status` at 0.
struct Result {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::vector<std::string> headers;
  milliseconds elapsed{0};
};

// libcurl may deliver a body in several pieces, hence the append. Returning anything other than
// size * n would make it abort the transfer with a write error.
size_t appendTo(char* data, size_t size, size_t n, void* target) {
  static_cast<std::string*>(target)->append(data, size * n);
  return size * n;
}

// libcurl calls this once per header line, status line included, and leaves the trailing CRLF on,
// so tests must compare with "\r\n" at the end.
size_t appendHeader(char* data, size_t size, size_t n, void* target) {
  static_cast<std::vector<std::string>*>(target)->emplace_back(data, size * n);
  return size * n;
}

// Returns null when the shim refuses a handle. Verification is requested explicitly because the
// certificate tests depend on it, and the 10 second limit ends a stuck transfer while staying far
// above the delays of 200 to 300 ms used below.
Handle newHandle() {
  Handle h(curl_easy_init());
  if (h) {
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, 10000L);
  }
  return h;
}

// One request on `h`; `body` is sent when not null.
Result perform(CURL* h, const std::string& url, const std::string& method,
               const char* body = nullptr, curl_slist* headers = nullptr) {
  // The handle keeps pointers to `r` after the return, so each call must set both data options
  // again before it transfers.
  Result r;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (body != nullptr) {
    // libcurl does not copy this data: `body` must stay alive until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
  } else {
    // Handles are reused, so this takes one out of the POST mode left by an earlier body. Without
    // it, the GET of /boom after the PUT of "ho" would send a body again. The method string still
    // names the verb, which is how DELETE goes out without a body.
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, appendHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.headers);
  const auto start = std::chrono::steady_clock::now();
  r.code = curl_easy_perform(h);
  r.elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  return r;
}

// The new handle picks up the trust setting in force at this moment and shares no connection with
// earlier calls.
Result get(FakeFileService& svc, const std::string& path) {
  Handle h = newHandle();
  return perform(h.get(), svc.baseUrl() + path, "GET");
}

class SupportTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a pending null handle or a switched-off CA cannot leak into
  // the next test.
  void TearDown() override { TestTls::reset(); }
  FakeFileService svc;
};

TEST_F(SupportTest, ScriptedReplyArrivesAndTheRequestIsRecordedExactly) {
  svc.reply("POST", FakeFileService::api("/mount_targets/list"),
            Reply::json(201, R"({"ok":true})").header("X-Extra", "yes"));
  Handle h = newHandle();
  curl_easy_setopt(h.get(), CURLOPT_USERPWD, "user:pw");
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  // The escapes and the valueless `b` check that the service records the target undecoded and
  // splits it at the question mark.
  const std::string target = FakeFileService::api("/mount_targets/list") + "?a=%2F%20x&b";
  // `target` already contains the API prefix that baseUrl() would add, so the URL is built from
  // the host and port.
  const Result r = perform(h.get(), "https://" + svc.host() + ":9440" + target, "POST",
                           R"({"length":5})", headers);
  // The handle only borrows the list, so it is freed after the transfer and not before.
  curl_slist_free_all(headers);

  ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, R"({"ok":true})");
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(), "X-Extra: yes\r\n"), r.headers.end());
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(), "Content-Type: application/json\r\n"),
            r.headers.end());

  const auto reqs = svc.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, target);
  EXPECT_EQ(reqs[0].path, FakeFileService::api("/mount_targets/list"));
  EXPECT_EQ(reqs[0].query, "a=%2F%20x&b");
  // The lookups use a different letter case from the names libcurl sends, which shows that
  // header() ignores case.
  EXPECT_EQ(reqs[0].header("AUTHORIZATION"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(reqs[0].header("content-type"), "application/json");
  EXPECT_EQ(reqs[0].headerValues("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
  EXPECT_EQ(reqs[0].body, R"({"length":5})");
  EXPECT_EQ(svc.requests("POST", FakeFileService::api("/mount_targets/list")).size(), 1u);
  EXPECT_TRUE(svc.requests("GET", FakeFileService::api("/mount_targets/list")).empty());
}

// The full target is looked up before the bare path: q=1 has its own script, while q=2 falls back
// to the one for /x. The method is part of the match, so DELETE on the same path gets the 404.
TEST_F(SupportTest, RawTargetScriptWinsOverPathAndUnscriptedGets404) {
  svc.reply("GET", "/x", Reply::json(200, "path"));
  svc.reply("GET", "/x?q=1", Reply::json(200, "raw"));
  Handle h = newHandle();
  const std::string base = "https://" + svc.host() + ":9440";
  EXPECT_EQ(perform(h.get(), base + "/x?q=1", "GET").body, "raw");
  EXPECT_EQ(perform(h.get(), base + "/x?q=2", "GET").body, "path");
  EXPECT_EQ(perform(h.get(), base + "/x", "DELETE").status, 404);
  const Result missing = perform(h.get(), base + "/y", "GET");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body,
            R"({"message_list":[{"reason":"NOT_FOUND","message":"no script for GET /y"}]})");
}

TEST_F(SupportTest, SequencesRepeatTheLastReplyOnOneKeptAliveConnection) {
  const std::string path = FakeFileService::api("/file_servers");
  svc.reply("GET", path, Reply::json(500, "a").times(2));
  svc.reply("GET", path, Reply::json(200, "b"));
  Handle h = newHandle();
  std::string seen;
  // Requests 1 and 2 use up the doubled "a", request 3 gets "b", and request 4 gets "b" again
  // because nothing follows it.
  for (int i = 0; i < 4; ++i) seen += perform(h.get(), svc.baseUrl() + "/file_servers", "GET").body;
  EXPECT_EQ(seen, "aabb");
  // Once the repeating last entry is followed by another, it is spent.
  svc.reply("GET", path, Reply::json(200, "c"));
  EXPECT_EQ(perform(h.get(), svc.baseUrl() + "/file_servers", "GET").body, "c");

  // Five requests have been made by now, all on the one connection that libcurl keeps open for the
  // handle.
  EXPECT_EQ(svc.connections(), 1u);
  for (const auto& r : svc.requests()) EXPECT_EQ(r.connection, svc.requests()[0].connection);
  // Drops the scripts as well as the records, which is why the next request finds none and gets
  // 404.
  svc.clear();
  EXPECT_TRUE(svc.requests().empty());
  EXPECT_EQ(perform(h.get(), svc.baseUrl() + "/file_servers", "GET").status, 404);
}

TEST_F(SupportTest, HandlersReplyDynamicallyAndAThrowBecomes500) {
  svc.reply("PUT", "/echo",
            [](const RecordedRequest& r) { return Reply::json(200, r.body + "!"); });
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  svc.reply("GET", "/boom",
            [](const RecordedRequest&) -> Reply { throw std::runtime_error("bad"); });
  Handle h = newHandle();
  const std::string base = "https://" + svc.host() + ":9440";
  EXPECT_EQ(perform(h.get(), base + "/echo", "PUT", "hi").body, "hi!");
  EXPECT_EQ(perform(h.get(), base + "/echo", "PUT", "ho").body, "ho!");
  EXPECT_EQ(perform(h.get(), base + "/boom", "GET").status, 500);
}

TEST_F(SupportTest, CookiesSetByAReplyComeBackInLaterRequests) {
  svc.reply("GET", "/login",
            Reply::json(200, "{}")
                .header("Set-Cookie", "a=1; Path=/")
                .header("Set-Cookie", "b=2; Path=/"));
  svc.reply("GET", "/next", Reply::json(200, "{}"));
  Handle h = newHandle();
  // Setting this option turns on libcurl's cookie engine for the handle; without it the Set-Cookie
  // lines would arrive but never be sent back.
  curl_easy_setopt(h.get(), CURLOPT_COOKIEFILE, "");
  const std::string base = "https://" + svc.host() + ":9440";
  perform(h.get(), base + "/login", "GET");
  perform(h.get(), base + "/next", "GET");
  const auto reqs = svc.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].hasHeader("cookie"));
  // Both cookies come back in one Cookie header, and each is searched for separately so that their
  // order does not matter.
  const std::string cookie = reqs[1].header("cookie");
  EXPECT_NE(cookie.find("a=1"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("b=2"), std::string::npos) << cookie;
}

struct FailureCase {
  const char* name;
  Reply reply;
  milliseconds at_least;  // the failure is not seen before this
  CURLcode expected;      // tells the modes apart as libcurl sees them
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; otherwise a failing case is printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureModeTest : public SupportTest, public ::testing::WithParamInterface<FailureCase> {};

// The first request consumes the failing reply and the second, on the same handle, gets "fine".
// Two recorded requests show that the service read the failed one and that libcurl did not quietly
// retry it; two connections show that the broken one was not reused.
TEST_P(FailureModeTest, LibcurlSeesAFailureAndTheNextRequestReconnects) {
  const std::string path = FakeFileService::api("/file_servers");
  svc.reply("GET", path, GetParam().reply);
  svc.reply("GET", path, Reply::json(200, "fine"));
  Handle h = newHandle();
  const Result failed = perform(h.get(), svc.baseUrl() + "/file_servers", "GET");
  EXPECT_EQ(failed.code, GetParam().expected) << curl_easy_strerror(failed.code);
  EXPECT_GE(failed.elapsed, GetParam().at_least);
  // Four of the ten bytes arrive before the connection ends, so "0123" is kept although the
  // transfer fails; the other modes deliver no body.
  const bool partial = GetParam().reply.failure == Reply::Failure::PartialBody;
  EXPECT_EQ(failed.body, partial ? "0123" : "");

  const Result next = perform(h.get(), svc.baseUrl() + "/file_servers", "GET");
  EXPECT_EQ(next.code, CURLE_OK) << curl_easy_strerror(next.code);
  EXPECT_EQ(next.body, "fine");
  EXPECT_EQ(svc.requests().size(), 2u);
  EXPECT_EQ(svc.connections(), 2u);
}

// An orderly end without any response byte gives CURLE_GOT_NOTHING and a reset gives
// CURLE_RECV_ERROR. Close and Hang therefore share a code, and the 300 ms lower bound is what
// shows that Hang waited. The names become part of the test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Modes, FailureModeTest,
    ::testing::Values(FailureCase{"Close", Reply::close(), milliseconds(0), CURLE_GOT_NOTHING},
                      FailureCase{"Reset", Reply::reset(), milliseconds(0), CURLE_RECV_ERROR},
                      FailureCase{"PartialBody", Reply::partialBody("0123456789", 4),
                                  milliseconds(0), CURLE_PARTIAL_FILE},
                      FailureCase{"Hang", Reply::hang(milliseconds(300)), milliseconds(300),
                                  CURLE_GOT_NOTHING},
                      FailureCase{"DelayedReset", Reply::reset().after(milliseconds(200)),
                                  milliseconds(200), CURLE_RECV_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SupportTest, DelayedReplyArrivesAfterTheDelay) {
  svc.reply("GET", "/slow", Reply::json(200, "late").after(milliseconds(200)));
  Handle h = newHandle();
  const Result r = perform(h.get(), "https://" + svc.host() + ":9440/slow", "GET");
  EXPECT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.body, "late");
  // Only a lower bound is checked, since a loaded machine can make the reply later still.
  EXPECT_GE(r.elapsed, milliseconds(200));
}

struct CertCase {
  const char* name;
  ServerCert cert;
  bool trust_test_ca;
  CURLcode expected;
};

void PrintTo(const CertCase& c, std::ostream* os) { *os << c.name; }

// Not derived from SupportTest, because the service has to be constructed with the certificate of
// the parameter.
class CertificateTest : public ::testing::TestWithParam<CertCase> {
 protected:
  void TearDown() override { TestTls::reset(); }
};

TEST_P(CertificateTest, VerificationPassesOnlyForTheTrustedCertificateOfTheAddress) {
  FakeFileService svc(FakeFileService::Options{GetParam().cert});
  svc.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, "{}"));
  // Must come before get(), which creates the handle and thereby fixes its trust.
  TestTls::setTrustTestCa(GetParam().trust_test_ca);
  const Result r = get(svc, "/file_servers");
  EXPECT_EQ(r.code, GetParam().expected) << curl_easy_strerror(r.code);
  // A rejected certificate ends the TLS handshake before libcurl sends any HTTP, so the service
  // records nothing.
  EXPECT_EQ(svc.requests().size(), GetParam().expected == CURLE_OK ? 1u : 0u);
}

// Each failing case changes one thing from the passing one: the issuer, the names, or the client's
// trust. All three give the same libcurl code, so the code alone does not tell which check
// refused.
INSTANTIATE_TEST_SUITE_P(Certs, CertificateTest,
                         ::testing::Values(CertCase{"Trusted", ServerCert::Trusted, true, CURLE_OK},
                                           CertCase{"UntrustedIssuer", ServerCert::UntrustedIssuer,
                                                    true, CURLE_PEER_FAILED_VERIFICATION},
                                           CertCase{"WrongName", ServerCert::WrongName, true,
                                                    CURLE_PEER_FAILED_VERIFICATION},
                                           CertCase{"TestCaSwitchedOff", ServerCert::Trusted, false,
                                                    CURLE_PEER_FAILED_VERIFICATION}),
                         [](const auto& info) { return std::string(info.param.name); });

// Direct calls and calls from the shared library draw on the same counter: 2 drops to 1, then to
// 0, and the third call gets a real handle. The call count rises by 3 because refused calls count
// too.
TEST_F(SupportTest, ShimCanHandOutNullHandles) {
  const std::size_t before = TestTls::shimCalls();
  TestTls::failNextHandles(2);
  EXPECT_EQ(Handle(curl_easy_init()), nullptr);
  EXPECT_EQ(Handle(support_shim_probe_easy_init()), nullptr);
  EXPECT_NE(Handle(curl_easy_init()), nullptr);
  EXPECT_EQ(TestTls::shimCalls(), before + 3);
}

// libpemblor calls curl_easy_init from a shared object: the probe library
// does the same, and its handle must trust the test CA too.
TEST_F(SupportTest, ShimOverridesForHandlesMadeInASharedLibrary) {
  svc.reply("GET", "/x", Reply::json(200, "shared"));
  const std::size_t before = TestTls::shimCalls();
  Handle h(support_shim_probe_easy_init());
  // An ASSERT, since the handle is used right below.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TestTls::shimCalls(), before + 1);
  // This handle did not come from newHandle(), so verification is requested here; success then
  // proves that the CA was added.
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  const Result r = perform(h.get(), "https://" + svc.host() + ":9440/x", "GET");
  EXPECT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
  EXPECT_EQ(r.body, "shared");
}

// Both services script the same path with different bodies, so a mix-up of addresses, scripts or
// records would show in the replies or in the counts of 1 and 2.
TEST(SupportTwoServices, EachHasItsOwnLoopbackAddressScriptsAndRecords) {
  FakeFileService one;
  FakeFileService two;
  EXPECT_NE(one.host(), two.host());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(one.host().rfind("127.", 0), 0u);
  EXPECT_EQ(two.host().rfind("127.", 0), 0u);
  one.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, "one"));
  two.reply("GET", FakeFileService::api("/file_servers"), Reply::json(200, "two"));
  EXPECT_EQ(get(one, "/file_servers").body, "one");
  EXPECT_EQ(get(two, "/file_servers").body, "two");
  EXPECT_EQ(get(two, "/file_servers").body, "two");
  EXPECT_EQ(one.requests().size(), 1u);
  EXPECT_EQ(two.requests().size(), 2u);
}

// Addresses are handed out in order; one taken by another process (here a
// plain listener) is skipped.
TEST(SupportTwoServices, AnAddressInUseIsSkipped) {
  // Stays alive to the end of the test, so its own address remains in use while the second service
  // looks for one.
  auto first = std::make_unique<FakeFileService>();
  const std::string host = first->host();
  const auto dot = host.rfind('.');
  const int last = std::stoi(host.substr(dot + 1));
  if (last > 250) GTEST_SKIP() << "address counter about to wrap";
  const std::string taken = host.substr(0, dot + 1) + std::to_string(last + 1);

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The same port as the service uses, since a listener on another port would not make its bind
  // collide.
  addr.sin_port = htons(FakeFileService::kPort);
  ASSERT_EQ(::inet_pton(AF_INET, taken.c_str(), &addr.sin_addr), 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);

  // Constructed while `fd` is still listening; closing it earlier would free the address and leave
  // nothing to skip.
  FakeFileService second;
  ::close(fd);
  EXPECT_NE(second.host(), taken);
  EXPECT_NE(second.host(), host);
  // A real request shows that the service works on the address it moved on to.
  second.reply("GET", "/x", Reply::json(200, "second"));
  Handle h = newHandle();
  EXPECT_EQ(perform(h.get(), "https://" + second.host() + ":9440/x", "GET").body, "second");
}

}  // namespace
}  // namespace pemblor::test
