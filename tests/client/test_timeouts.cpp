// A peer that makes no progress fails the attempt: one that accepts and never
// answers (not even the TLS handshake) by the connect time-out, one that
// stops sending by the stall limit. Both are shortened to a second here;
// libcurl counts them in real time while the retry pauses stay virtual.

#include <gmock/gmock.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "TransferTimeouts.h"

using namespace std::chrono_literals;
using pemblor::test::ClientOptions;
using pemblor::test::ClientTest;
using pemblor::test::FakeFileService;
using pemblor::test::raised_by;
using pemblor::test::Reply;

namespace {

const std::string kFileServerReply = R"({"api_version":"3.0","metadata":{"kind":"file_server"},)"
                                     R"("status":{"state":"COMPLETE"}})";
const std::string kTimedOut = "Perform request failed with error: Timeout was reached";
// Retry limit 3 s: attempts at 0 and 1 s of virtual time, code 2 after the
// second pause.
constexpr std::uint32_t kRetrySeconds = 3;
const std::vector<std::chrono::milliseconds> kPauses = {1000ms, 2000ms};

// Shortens the time-outs for the clients the test makes, and restores them.
class ShortTimeouts {
 public:
  ShortTimeouts()
      : before_(pemblor::detail::set_transfer_timeouts(
            pemblor::detail::TransferTimeouts{std::chrono::seconds(1), std::chrono::seconds(1)})) {}
  ~ShortTimeouts() { pemblor::detail::set_transfer_timeouts(before_); }

 private:
  pemblor::detail::TransferTimeouts before_;
};

FakeFileService::Options silent_service() {
  FakeFileService::Options options;
  options.silent = true;
  return options;
}

class SilentPeerTest : public ClientTest {
 protected:
  SilentPeerTest() : ClientTest(silent_service()) {}
  ShortTimeouts timeouts;
};

TEST_F(SilentPeerTest, EveryAttemptEndsAtTheConnectTimeoutThenCodeTwo) {
  CurlClient& c = client(ClientOptions(2, kRetrySeconds));
  PemblorException e = raised_by([&] { c.get_file_server(); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  EXPECT_STREQ(e.what(), "Failed to perform curl request");
  EXPECT_EQ(clock.pauses(), kPauses);
  EXPECT_EQ(service.connections(), 2u);
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(logged("ERROR", kTimedOut));
}

struct StallCase {
  const char* name;
  Reply reply;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledReplyTest : public ClientTest, public ::testing::WithParamInterface<StallCase> {
 protected:
  ShortTimeouts timeouts;
};

TEST_P(StalledReplyTest, EveryAttemptEndsAtTheStallLimitThenCodeTwo) {
  service.reply("GET", api("/file_servers"), GetParam().reply);
  CurlClient& c = client(ClientOptions(2, kRetrySeconds));
  PemblorException e = raised_by([&] { c.get_file_server(); });
  EXPECT_EQ(e.get_error_code(), PemblorError::CURL_REQUEST_FAILED);
  EXPECT_EQ(clock.pauses(), kPauses);
  EXPECT_EQ(service.requests("GET", api("/file_servers")).size(), 2u);
  EXPECT_TRUE(logged("ERROR", kTimedOut));
}

INSTANTIATE_TEST_SUITE_P(
    Peers, StalledReplyTest,
    ::testing::Values(StallCase{"StopsMidBody", Reply::stall(kFileServerReply, 20, 10min)},
                      StallCase{"NeverAnswersTheRequest", Reply::hang(10min)}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST(TransferTimeoutsTest, LibraryKeepsThirtySecondsToConnectAndTwoMinutesOfStall) {
  const pemblor::detail::TransferTimeouts timeouts = pemblor::detail::transfer_timeouts();
  EXPECT_EQ(timeouts.connect, std::chrono::seconds(30));
  EXPECT_EQ(timeouts.stall, std::chrono::seconds(120));
}

}  // namespace
