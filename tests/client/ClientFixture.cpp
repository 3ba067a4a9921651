/*
 * Builds the surroundings of a client test and reads back what the client logged. The constructor
 * makes a temporary folder and puts the virtual clock in place, client() builds one client against
 * the fake service on first use, and the destructor takes it all down again. The log methods form
 * a chain: log_files() lists, log_text() joins, parse_log() splits into entries, and the checks
 * search those. Nothing is cached, so each check reads the files again and sees the lines written
 * since the last one.
 */
#include "ClientFixture.h"

#include <cpprest/json.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "TestTls.h"

namespace pemblor::test {

VirtualClock::time_point VirtualClock::now() { return now_; }

void VirtualClock::sleep_for(std::chrono::milliseconds duration) {
  pauses_.push_back(duration);
  now_ += duration;
}

std::chrono::milliseconds VirtualClock::total() const {
  std::chrono::milliseconds sum{0};
  for (auto p : pauses_) sum += p;
  return sum;
}

const std::string ClientTest::kUser = "backup-operator";
const std::string ClientTest::kPassword = "pw-Tr0ub4dor&3-secret";

ClientTest::ClientTest() : ClientTest(FakeFileService::Options{}) {}

ClientTest::ClientTest(FakeFileService::Options service_options) : service(service_options) {
  TestTls::reset();
  temp_dir_ = boost::filesystem::temp_directory_path() /
              boost::filesystem::unique_path("pemblor-client-%%%%-%%%%-%%%%");
  boost::filesystem::create_directories(temp_dir_);
  previous_clock_ = pemblor::detail::install_clock(&clock);
  clock_installed_ = true;
}

ClientTest::~ClientTest() {
  // The client goes first: its destructor still logs into the temporary folder, and the clock it
  // was built under has to be there until it is gone.
  client_.reset();
  if (clock_installed_) pemblor::detail::install_clock(previous_clock_);
  TestTls::reset();
  // With an error_code, remove_all() reports a failure there instead of throwing out of the
  // destructor.
  boost::system::error_code ignored;
  boost::filesystem::remove_all(temp_dir_, ignored);
}

void ClientTest::use_real_clock() {
  // A second call does nothing, and the cleared flag keeps the destructor from restoring the clock
  // again.
  if (clock_installed_) {
    pemblor::detail::install_clock(previous_clock_);
    clock_installed_ = false;
  }
}

CurlClient& ClientTest::client(const ClientOptions& options) {
  // Options count only on the call that builds the client; those of later calls are ignored until
  // destroy_client().
  if (!client_) {
    std::string user = kUser;
    std::string password = kPassword;
    std::string host = options.host.empty() ? service.host() : options.host;
    client_ = std::make_unique<CurlClient>(user, password, host, "unused", options.log_level,
                                           log_dir().string(), options.retry_seconds);
  }
  return *client_;
}

void ClientTest::destroy_client() { client_.reset(); }

std::vector<boost::filesystem::path> ClientTest::log_files() const {
  std::vector<boost::filesystem::path> files;
  // With log level 0, or before the first client, there is no folder, and directory_iterator would
  // throw.
  if (!boost::filesystem::is_directory(log_dir())) return files;
  for (const auto& entry : boost::filesystem::directory_iterator(log_dir())) {
    files.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting gives log_text() a fixed one.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ClientTest::log_text() const {
  std::string text;
  for (const auto& file : log_files()) {
    std::ifstream in(file.string(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text += content.str();
  }
  return text;
}

std::vector<LogEntry> ClientTest::log_entries() const { return parse_log(log_text()); }

bool ClientTest::log_has(const std::string& level, const std::string& text) const {
  auto entries = log_entries();
  return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) {
    return e.level == level && e.message.find(text) != std::string::npos;
  });
}

std::vector<std::string> ClientTest::log_messages() const {
  std::vector<std::string> messages;
  for (const auto& e : log_entries()) messages.push_back(e.message);
  return messages;
}

bool ClientTest::logged(const std::string& level, const std::string& message) const {
  auto entries = log_entries();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.level == level && e.message == message; });
}

long ClientTest::count_of(const std::string& message) const {
  auto messages = log_messages();
  return std::count(messages.begin(), messages.end(), message);
}

void ClientTest::expect_in_order(const std::vector<std::string>& expected) const {
  auto messages = log_messages();
  auto from = messages.begin();
  for (const auto& message : expected) {
    auto found = std::find(from, messages.end(), message);
    ASSERT_NE(found, messages.end()) << "missing or out of order: " << message;
    // Searching on behind the match means that a message listed twice must also be logged twice.
    from = found + 1;
  }
}

std::vector<std::string> ClientTest::messages_from(const std::string& first) const {
  auto messages = log_messages();
  auto it = std::find(messages.begin(), messages.end(), first);
  // EXPECT, since ASSERT cannot be used in a function that returns a value. A miss yields an empty
  // vector, so callers check the size before they index.
  EXPECT_NE(it, messages.end()) << "no log message " << first;
  return std::vector<std::string>(it, messages.end());
}

long index_of(const std::vector<std::string>& messages, const std::string& message) {
  auto it = std::find(messages.begin(), messages.end(), message);
  return it == messages.end() ? -1 : static_cast<long>(it - messages.begin());
}

std::string sorted(const std::string& json) { return web::json::value::parse(json).serialize(); }

std::string json_error(const std::string& text) {
  try {
    web::json::value::parse(text);
  } catch (const web::json::json_exception& e) {
    return e.what();
  }
  return "parsed";
}

std::vector<LogEntry> parse_log(const std::string& text) {
  static const std::regex head(
      R"(^(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}) ([^ :]+):(\d+) (\d+) (INFO|ERROR) (.*)$)");
  std::vector<LogEntry> entries;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, head)) {
      // Group 0 is the whole line; groups 1 to 6 fill LogEntry in member order, so "f.cpp:7 42
      // INFO hi" after the stamp gives line "7" and thread "42".
      entries.push_back({m[1], m[2], m[3], m[4], m[5], m[6]});
    } else if (!entries.empty()) {
      // getline() dropped the line break, so it is put back: the lines "two" and "lines" become
      // one message again.
      entries.back().message += "\n" + line;
    } else {
      entries.push_back({"", "", "", "", "", line});  // malformed: shows in a failure
    }
  }
  return entries;
}

}  // namespace pemblor::test
