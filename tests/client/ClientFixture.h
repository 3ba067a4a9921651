// Fixture of the client tests: a fake file service, a client under test, a
// virtual clock and a log directory in a temporary folder.
//
//   class SnapshotTest : public pemblor::test::ClientTest {};
//
//   TEST_F(SnapshotTest, CreateWaits) {
//     service.reply("POST", api("/mount_target_snapshots"), Reply::json(200, "{...}"));
//     CurlClient& c = client();            // log level 2, retry limit 0 s
//     c.create_mount_target_snapshot(...);
//     EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>(3, 5000ms));
//     EXPECT_TRUE(log_has("INFO", "Waiting for state to move to COMPLETE"));
//   }
//
// - `service` (FakeFileService) runs on its own loopback address; the client
//   trusts its certificate through the test CA.
// - `clock` (VirtualClock) is installed for every test: every pause of the
//   client (retry back-off, waits) returns at once and is recorded in
//   `clock.pauses()`; "now" advances by the pauses only. A test that wants
//   real time calls `use_real_clock()` before it makes the client.
// - `client(options)` creates the client once (a second call returns the
//   same one); `destroy_client()` ends it, e.g. to read its last log line.
//   Default options: log level 2, retry limit 0 s (one attempt, one pause).
// - The log: `log_entries()` parses every line written so far (a message may
//   span several lines); `log_text()` is the raw text; `log_has()` looks for
//   a message containing a text at a level.
//   `logged()` looks for a message equal to a text at a level,
//   `count_of()` counts the messages equal to a text, `expect_in_order()`
//   checks that messages occur in the order given (others may come between),
//   `messages_from()` gives the messages from the first one equal to a text
//   on, and `index_of()` finds a message in a list of messages.
// - `url(path)` is the whole URL the client logs for a path under the API.
// - `kUser` and `kPassword` are the credentials of the client; tests check
//   that the password never shows.
// - `raised_by(call)` runs `call` and returns the PemblorException it raises
//   (the test fails when it raises none); `sorted(json)` is a JSON text as
//   the client writes it back (members sorted, no blanks); `json_error(text)`
//   is the JSON library's message for a text that does not parse; `ref()`
//   turns an optional value into the optional reference the client takes.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Clock.h"
#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "FakeFileService.h"

namespace pemblor::test {

// A clock whose time moves only when the client pauses.
class VirtualClock : public pemblor::detail::Clock {
 public:
  time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;

  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }
  std::chrono::milliseconds total() const;
  void clear() { pauses_.clear(); }

 private:
  time_point now_{};
  std::vector<std::chrono::milliseconds> pauses_;
};

struct LogEntry {
  std::string stamp;    // "YYYY-MM-DD_HH-MM-SS"
  std::string file;     // base name of the call site
  std::string line;     // call site line number
  std::string thread;   // thread id
  std::string level;    // "INFO" or "ERROR"
  std::string message;  // may contain line breaks
};

struct ClientOptions {
  ClientOptions(std::int32_t level = 2, std::uint32_t retry = 0, std::string host_name = "")
      : log_level(level), retry_seconds(retry), host(std::move(host_name)) {}
  std::int32_t log_level;
  std::uint32_t retry_seconds;
  std::string host;  // empty: the fake service's address
};

class ClientTest : public ::testing::Test {
 protected:
  static const std::string kUser;
  static const std::string kPassword;

  ClientTest();
  explicit ClientTest(FakeFileService::Options service_options);
  ~ClientTest() override;

  // Whole request path under the API prefix, e.g. api("/file_servers").
  static std::string api(const std::string& path) { return FakeFileService::api(path); }

  CurlClient& client(const ClientOptions& options = {});
  void destroy_client();
  void use_real_clock();

  boost::filesystem::path log_dir() const { return temp_dir_ / "logs"; }
  // Files in log_dir(), sorted by name.
  std::vector<boost::filesystem::path> log_files() const;
  std::string log_text() const;
  std::vector<LogEntry> log_entries() const;
  bool log_has(const std::string& level, const std::string& text) const;
  // Messages of the log, in order (levels dropped).
  std::vector<std::string> log_messages() const;
  // True when a message at `level` is exactly `message`.
  bool logged(const std::string& level, const std::string& message) const;
  // How many messages are exactly `message`.
  long count_of(const std::string& message) const;
  // Each expected message occurs, after the one before it.
  void expect_in_order(const std::vector<std::string>& expected) const;
  // Messages from the first one equal to `first` on (fails the test when
  // there is none).
  std::vector<std::string> messages_from(const std::string& first) const;

  // The URL of a path under the API prefix, as the client logs it.
  std::string url(const std::string& path) const { return service.baseUrl() + path; }

  FakeFileService service;
  VirtualClock clock;
  const boost::filesystem::path& temp_dir() const { return temp_dir_; }

 private:
  boost::filesystem::path temp_dir_;
  pemblor::detail::Clock* previous_clock_ = nullptr;
  bool clock_installed_ = false;
  std::unique_ptr<CurlClient> client_;
};

// Parses log text into entries; a line that does not start a new entry
// belongs to the message of the one before it.
std::vector<LogEntry> parse_log(const std::string& text);

// Index of the first message equal to `message`, or -1.
long index_of(const std::vector<std::string>& messages, const std::string& message);

// Runs `call` and returns the PemblorException it raises (fails the test
// when it raises nothing).
template <class Call>
PemblorException raised_by(Call call) {
  try {
    call();
  } catch (const PemblorException& e) {
    return e;
  }
  ADD_FAILURE() << "no PemblorException";
  return PemblorException("none");
}

// The JSON text as the client writes it back: members sorted, no blanks.
std::string sorted(const std::string& json);

// The JSON library's message for a text that does not parse ("parsed" when
// it does).
std::string json_error(const std::string& text);

// The optional reference the client's operations take, to an optional value.
template <class T>
boost::optional<const T&> ref(const boost::optional<T>& value) {
  return value ? boost::optional<const T&>(*value) : boost::none;
}

}  // namespace pemblor::test

// Failure messages show codes as numbers.
inline void PrintTo(PemblorError code, std::ostream* os) { *os << static_cast<int>(code); }

// Reaches the private helpers of CurlClient that the operations share.
struct CurlClientTestAccess {
  static std::string path_segment(CurlClient& c, const std::string& uuid) {
    return c.path_segment(uuid);
  }
  static std::string wait_for_state(CurlClient& c, std::string state,
                                    std::chrono::milliseconds pause, int max_reads,
                                    const std::function<std::string()>& reread) {
    return c.wait_for_state(std::move(state), pause, max_reads, reread);
  }
  static boost::optional<std::string> wait_for_read_failure(CurlClient& c,
                                                            std::chrono::milliseconds pause,
                                                            int max_reads,
                                                            const std::function<void()>& reread) {
    return c.wait_for_read_failure(pause, max_reads, reread);
  }
  // Logs, through the macro every operation uses, the message `build` makes.
  static void log_through_macro(CurlClient& c, std::int32_t level, const char* level_word,
                                const std::function<std::string()>& build) {
    PEMBLOR_LOG_AT(c, level, level_word, build());
  }
};
