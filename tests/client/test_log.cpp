// The client's log file: name, place, line format, level filter, lines of the
// transport, and what happens with odd log directories.

#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ClientFixture.h"
#include "LogTime.h"

using pemblor::test::ClientOptions;
using pemblor::test::ClientTest;
using pemblor::test::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const std::string kFileServerReply = R"({"api_version":"3.0","metadata":{"kind":"file_server"},)"
                                     R"("status":{"state":"COMPLETE"}})";

class LogTest : public ClientTest {
 protected:
  // Runs a client (log level 2) in log_dir() that reads the file server once.
  void run_client() {
    std::string user = kUser, password = kPassword, host = service.host();
    service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
    CurlClient c(user, password, host, "", 2, log_dir().string(), 0);
    EXPECT_TRUE(c.get_file_server()->statusIsSet());
  }
};

TEST_F(LogTest, FileIsNamedByTheStartTimeInTheLogDirectory) {
  char before[zeq_log::kTimeBufferSize];
  zeq_log::get_current_time(before);
  client();
  char after[zeq_log::kTimeBufferSize];
  zeq_log::get_current_time(after);

  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_TRUE(std::regex_match(
      name, std::regex(R"(zeq_curl_rest_sdk_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.log)")))
      << name;
  std::string stamp = name.substr(18, 19);
  EXPECT_GE(stamp, std::string(before));
  EXPECT_LE(stamp, std::string(after));
}

TEST_F(LogTest, LinesHaveStampFileLineThreadLevelAndMessage) {
  client();
  destroy_client();
  std::string text = log_text();
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      first, m,
      std::regex(
          R"((\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}) CurlClient\.cpp:(\d+) (\d+) INFO Initializing Curl)")))
      << first;
  EXPECT_EQ(m[3].str(), std::to_string(static_cast<unsigned long>(pthread_self())));
  EXPECT_EQ(text.back(), '\n');

  auto messages = log_messages();
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages[0], "Initializing Curl");
  EXPECT_EQ(messages[1], "Curl Initialized Succesfully");
  EXPECT_EQ(messages[2], "base_url : https://" + service.host() + ":9440/api/pemblor/v3");
  EXPECT_EQ(messages.back(), "Curl destructor called");
}

TEST_F(LogTest, RequestWithBodyWritesItsLinesInOrder) {
  const std::string reply = R"({"api_version":"3.0"})";
  service.reply("PUT", api("/thing"), Reply::json(200, reply));
  std::string url = service.baseUrl() + "/thing";
  client().set_post_field_and_perform_request(R"({"k":"v"})", url, "PUT");

  auto messages = log_messages();
  ASSERT_GE(messages.size(), 4u);
  std::vector<std::string> last(messages.end() - 4, messages.end());
  EXPECT_THAT(last,
              ElementsAre("set_post_field_and_perform_request called with url: " + url,
                          R"(set_post_field_and_perform_request called with post field: {"k":"v"})",
                          "Perform Request called with url: " + url,
                          "set_post_field_and_perform_request response:\n " + reply));
}

TEST_F(LogTest, CallSiteWithoutSeparatorIsWrittenWhole) {
  CurlClient& c = client();
  c.Log(2, "INFO", "plain.cpp", 7, "one");
  c.Log(4, "ERROR", "C:\\src\\win.cpp", 8, "two\nlines");
  c.Log(2, "INFO", "/a/b/unix.cpp", 9, "three");
  auto entries = log_entries();
  ASSERT_GE(entries.size(), 3u);
  auto it = entries.end() - 3;
  EXPECT_EQ(it[0].file + ":" + it[0].line + " " + it[0].message, "plain.cpp:7 one");
  EXPECT_EQ(it[1].file + ":" + it[1].line + " " + it[1].level + " " + it[1].message,
            "win.cpp:8 ERROR two\nlines");
  EXPECT_EQ(it[2].file + ":" + it[2].line + " " + it[2].message, "unix.cpp:9 three");
}

// Level filter: a line is written when its level is at least the threshold.
struct LevelCase {
  std::int32_t log_level;
  bool info;
  bool error;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.log_level; }

class LogLevelTest : public ClientTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogLevelTest, WritesLinesAtOrAboveTheThreshold) {
  CurlClient& c = client({GetParam().log_level, 0});
  c.Log(2, "INFO", __FILE__, __LINE__, "an info line");
  c.Log(4, "ERROR", __FILE__, __LINE__, "an error line");
  destroy_client();

  ASSERT_EQ(log_files().size(), 1u) << "the file exists whatever the threshold";
  EXPECT_EQ(log_has("INFO", "an info line"), GetParam().info);
  EXPECT_EQ(log_has("ERROR", "an error line"), GetParam().error);
  if (!GetParam().info && !GetParam().error) {
    EXPECT_EQ(log_text(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLevelTest,
                         ::testing::Values(LevelCase{-1, true, true}, LevelCase{1, true, true},
                                           LevelCase{2, true, true}, LevelCase{3, false, true},
                                           LevelCase{4, false, true}, LevelCase{5, false, false}),
                         [](const auto& info) {
                           int level = info.param.log_level;
                           return level < 0 ? std::string("minus_1") : std::to_string(level);
                         });

TEST_F(LogTest, LevelZeroCreatesNeitherFileNorDirectory) {
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  client({0, 0}).get_file_server();
  destroy_client();
  EXPECT_FALSE(boost::filesystem::exists(log_dir()));
}

// A log folder that cannot be made leaves the client without log; the
// constructor does not fail for it.
TEST_F(LogTest, DirectoryThatCannotBeMadeLeavesTheClientWithoutLog) {
  std::string user = kUser, password = kPassword, host = service.host();
  std::ofstream((temp_dir() / "plain-file").string()) << "x";
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  for (const auto& dir : {temp_dir() / "missing" / "logs", temp_dir() / "plain-file" / "logs"}) {
    SCOPED_TRACE(dir.string());
    std::unique_ptr<CurlClient> c;
    ASSERT_NO_THROW(c = std::make_unique<CurlClient>(user, password, host, "", 2, dir.string(), 0));
    EXPECT_TRUE(c->get_file_server()->statusIsSet());
    EXPECT_FALSE(boost::filesystem::exists(dir));
  }
}

// The log file names of the next few seconds, as a client started then names
// its file.
std::vector<std::string> log_names_from_now(int seconds) {
  std::vector<std::string> names;
  std::time_t now = std::time(nullptr);
  for (int i = 0; i < seconds; ++i) {
    std::time_t then = now + i;
    std::tm local{};
    localtime_r(&then, &local);
    char stamp[zeq_log::kTimeBufferSize];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    names.push_back(std::string("zeq_curl_rest_sdk_") + stamp + ".log");
  }
  return names;
}

// A symbolic link or a FIFO planted under the log file's name is never
// written: the client runs without log, and the constructor does not block.
TEST_F(LogTest, PlantedLinkOrFifoLeavesTheClientWithoutLog) {
  const std::string victim = (temp_dir() / "victim").string();
  for (const char* kind : {"link", "fifo"}) {
    SCOPED_TRACE(kind);
    boost::filesystem::remove_all(log_dir());
    boost::filesystem::create_directory(log_dir());
    std::ofstream(victim) << "kept";
    for (const auto& name : log_names_from_now(30)) {
      std::string path = (log_dir() / name).string();
      if (std::string(kind) == "link") {
        boost::filesystem::create_symlink(victim, path);
      } else {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      }
    }
    std::string user = kUser, password = kPassword, host = service.host();
    service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
    {
      CurlClient c(user, password, host, "", 2, log_dir().string(), 0);
      EXPECT_TRUE(c.get_file_server()->statusIsSet());
    }
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept");
    for (const auto& entry : boost::filesystem::directory_iterator(log_dir())) {
      EXPECT_FALSE(boost::filesystem::is_regular_file(boost::filesystem::symlink_status(entry)))
          << entry.path();
    }
  }
}

std::string file_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An existing file is appended to only when it is the client's own: a hard
// link planted at the coming name would make the client write into the
// linked file.
TEST_F(LogTest, PlantedHardLinkLeavesTheClientWithoutLog) {
  boost::filesystem::create_directory(log_dir());
  const std::string victim = (temp_dir() / "victim").string();
  std::ofstream(victim) << "kept";
  for (const auto& name : log_names_from_now(30)) {
    ASSERT_EQ(::link(victim.c_str(), (log_dir() / name).c_str()), 0) << name;
  }
  run_client();
  EXPECT_EQ(file_content(victim), "kept");
  EXPECT_EQ(log_files().size(), 30u) << "no other file is made instead";
}

// A file another user planted at the coming name (in a folder everybody may
// write to) is not appended to: that user could read every line.
TEST_F(LogTest, PlantedFileOfAnotherUserLeavesTheClientWithoutLog) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant a file owned by another user";
  }
  boost::filesystem::create_directory(log_dir());
  ASSERT_EQ(::chmod(log_dir().c_str(), 01777), 0);
  const uid_t other = 65534;
  for (const auto& name : log_names_from_now(30)) {
    std::string path = (log_dir() / name).string();
    std::ofstream{path};
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), other, other), 0);
  }
  run_client();
  for (const auto& file : log_files()) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0) << file;
    EXPECT_EQ(info.st_uid, other) << file;
  }
  EXPECT_EQ(log_files().size(), 30u) << "no other file is made instead";
}

// Sets the process's umask for a scope.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

mode_t mode_of(const boost::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A log folder the client makes is its owner's alone, whatever the umask; a
// folder that is there already is used as it is, also through a symbolic
// link.
TEST_F(LogTest, FolderMadeByTheClientIsItsOwnersAloneWhateverTheUmask) {
  UmaskScope mask(0);
  {
    SCOPED_TRACE("missing folder");
    client();
    destroy_client();
    EXPECT_EQ(mode_of(log_dir()), 0700u);
    EXPECT_EQ(log_files().size(), 1u);
  }
  const boost::filesystem::path target = temp_dir() / "target";
  for (bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "folder behind a symbolic link" : "existing folder");
    boost::filesystem::remove_all(log_dir());
    boost::filesystem::remove_all(target);
    boost::filesystem::create_directory(target);
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    if (through_link) {
      boost::filesystem::create_directory_symlink(target, log_dir());
    } else {
      boost::filesystem::rename(target, log_dir());
    }
    client();
    destroy_client();
    const boost::filesystem::path folder = through_link ? target : log_dir();
    EXPECT_EQ(mode_of(folder), 0755u);
    EXPECT_EQ(boost::filesystem::is_symlink(log_dir()), through_link);
    EXPECT_EQ(count_of("Curl destructor called"), 1);
  }
}

// Ignores SIGXFSZ and limits the size of files the process may write, for a
// scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    signal_set_ = ::sigaction(SIGXFSZ, &ignore, &previous_action_) == 0;
    if (::getrlimit(RLIMIT_FSIZE, &previous_limit_) == 0) {
      struct rlimit limited = previous_limit_;
      limited.rlim_cur = bytes;
      limit_set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
  }
  ~FileSizeLimit() {
    if (limit_set_) ::setrlimit(RLIMIT_FSIZE, &previous_limit_);
    if (signal_set_) ::sigaction(SIGXFSZ, &previous_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return signal_set_ && limit_set_; }

 private:
  struct sigaction previous_action_ {};
  struct rlimit previous_limit_ {};
  bool signal_set_ = false;
  bool limit_set_ = false;
};

// A line cut short (the file could not grow) is ended by the next line
// written, which starts on a line of its own.
TEST_F(LogTest, LineAfterACutOneStartsOnALineOfItsOwn) {
  const std::string uuid(4000, 'u');
  const std::string mount_target = R"({"api_version":"3.0","status":{"state":"COMPLETE"}})";
  service.reply("GET", api("/mount_targets/" + uuid), Reply::json(200, mount_target));
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  CurlClient& c = client();
  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  const auto size = boost::filesystem::file_size(files[0]);
  {
    FileSizeLimit limit(size + 1000);
    ASSERT_TRUE(limit.active());
    EXPECT_TRUE(c.get_mount_target(uuid)->statusIsSet());
  }
  ASSERT_EQ(boost::filesystem::file_size(files[0]), size + 1000) << "the long line was cut";
  c.perform_request(url("/file_servers"), "GET");
  destroy_client();

  const std::regex stamp(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2} [^ :]+:\d+ \d+ (INFO|ERROR) )");
  std::vector<std::string> lines;
  std::istringstream in(log_text());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto cut = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Get Mount Target called with url: ") != std::string::npos;
  });
  ASSERT_NE(cut, lines.end());
  ASSERT_GE(lines.end() - cut, 2) << "a line follows the cut one";
  for (auto line = cut + 1; line != lines.end(); ++line) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(*line, m, stamp) && m.position(0) == 0) << line->substr(0, 200);
  }
  for (const auto& line : lines) {
    if (line.empty()) continue;
    EXPECT_FALSE(std::regex_search(line.begin() + 1, line.end(), stamp)) << line.substr(0, 200);
  }
  EXPECT_TRUE(logged("INFO", "Perform Request called with url: " + url("/file_servers")));
  EXPECT_EQ(count_of("Curl destructor called"), 1);
}

// A line another writer cut short is ended too: the client's next line starts
// on a line of its own, and the lines before stay as they were.
TEST_F(LogTest, LineAfterAnotherWritersCutLineStartsOnALineOfItsOwn) {
  CurlClient& c = client();
  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string before = file_content(files[0].string());
  ASSERT_FALSE(before.empty());
  {
    std::ofstream other(files[0].string(), std::ios::app | std::ios::binary);
    other << "another writer's line, cut sh";
  }
  c.Log(2, "INFO", "f.cpp", 1, "after the cut");
  c.Log(2, "INFO", "f.cpp", 2, "and the next");
  const std::string text = file_content(files[0].string());
  ASSERT_EQ(text.compare(0, before.size(), before), 0);
  std::istringstream rest(text.substr(before.size()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(rest, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << text.substr(before.size());
  EXPECT_EQ(lines[0], "another writer's line, cut sh");
  EXPECT_THAT(
      lines[1],
      ::testing::EndsWith(" f.cpp:1 " + std::to_string(static_cast<unsigned long>(pthread_self())) +
                          " INFO after the cut"));
  EXPECT_THAT(lines[2], ::testing::EndsWith(" INFO and the next"));
  EXPECT_EQ(text.back(), '\n');
}

// Every request and reply body goes to the log: only its owner may read it.
TEST_F(LogTest, NewFileIsReadableAndWritableByItsOwnerOnly) {
  mode_t previous = umask(0);
  client();
  umask(previous);
  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Runs with another effective user and group for a scope (the process must be
// root); every thread of the process changes with it.
class EffectiveUser {
 public:
  explicit EffectiveUser(uid_t user) { active_ = ::setegid(user) == 0 && ::seteuid(user) == 0; }
  ~EffectiveUser() {
    ::seteuid(0);
    ::setegid(0);
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// A umask that takes away the owner's own read bit still gives a folder the
// client makes mode 0700 and a file mode 0600, so that a second client of the
// same second can open the file and append to it. Root reads and writes
// whatever the modes say, so the clients run as another user.
TEST_F(LogTest, TwoClientsOfOneSecondShareTheFileWhateverTheUmask) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the clients as another user";
  }
  const boost::filesystem::path shared = temp_dir() / "shared";
  boost::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::string user = kUser, password = kPassword, host = service.host();
  boost::filesystem::path folder;
  for (int tries = 0; tries < 5; ++tries) {
    folder = shared / ("logs-" + std::to_string(tries));
    char before[zeq_log::kTimeBufferSize], after[zeq_log::kTimeBufferSize];
    {
      UmaskScope mask(0477);
      EffectiveUser other(65534);
      ASSERT_TRUE(other.active());
      zeq_log::get_current_time(before);
      { CurlClient first(user, password, host, "", 2, folder.string(), 0); }
      { CurlClient second(user, password, host, "", 2, folder.string(), 0); }
      zeq_log::get_current_time(after);
    }
    if (std::string(before) == after) break;
  }
  EXPECT_EQ(mode_of(folder), 0700u);
  std::vector<boost::filesystem::path> files;
  for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(mode_of(files[0]), 0600u);
  const auto entries = pemblor::test::parse_log(file_content(files[0].string()));
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.message == "Initializing Curl"; }),
            2);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.message == "Curl destructor called"; }),
            2);
}

// A line never waits on another process: a lock that another process holds
// on the log file does not hold the client back.
TEST_F(LogTest, LineNeverWaitsOnALockOfAnotherProcess) {
  CurlClient& c = client();
  auto files = log_files();
  ASSERT_EQ(files.size(), 1u);
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Holds an exclusive lock until told to let go, at most 60 s, so that a
    // client waiting on it fails the test instead of hanging it.
    int fd = ::open(files[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "l", 1) != 1) ::_exit(1);
    struct pollfd let_go {
      release[0], POLLIN, 0
    };
    ::poll(&let_go, 1, 60000);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other process took the lock";
  {
    int fd = ::open(files[0].c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is held";
    ::close(fd);
  }

  for (int i = 0; i < 3; ++i) c.Log(2, "INFO", "f.cpp", i, "while locked " + std::to_string(i));
  int status = 0;
  const pid_t ended = ::waitpid(holder, &status, WNOHANG);
  EXPECT_EQ(ended, 0) << "the lines were written while the other process still held its lock";

  EXPECT_EQ(::write(release[1], "r", 1), 1);
  ::close(release[1]);
  ::close(ready[0]);
  if (ended == 0) {
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(logged("INFO", "while locked " + std::to_string(i)));
}

// The system calls a copy of the client, forked and traced, makes for
// `lines` log lines, by number; none at all when the process cannot be
// traced here.
std::map<long, long> system_calls_for_lines(CurlClient& c, int lines) {
  std::map<long, long> calls;
  const pid_t child = ::fork();
  if (child < 0) return calls;
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::raise(SIGSTOP);
    // The lines are counted between two calls of getppid, which nothing else
    // here makes.
    ::syscall(SYS_getppid);
    for (int i = 0; i < lines; ++i) c.Log(2, "INFO", "count.cpp", i, "a counted line");
    ::syscall(SYS_getppid);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return calls;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int markers = 0;
  bool entering = true;
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(deliver)) != 0) break;
    deliver = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal, passed on
      continue;
    }
    if (entering) {
      struct user_regs_struct regs {};
      ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
      const long number = static_cast<long>(regs.orig_rax);
      if (number == SYS_getppid) {
        ++markers;
      } else if (markers == 1) {
        ++calls[number];
      }
    }
    entering = !entering;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  if (markers != 2) calls.clear();
  return calls;
}

// While nobody else writes to the file, a line costs two system calls: a look
// at the file's size and the write. The memory allocator's own calls (a
// sanitizer's allocator maps memory now and then) are not the log's.
TEST_F(LogTest, LineCostsTwoSystemCallsWhileNobodyElseWrites) {
  CurlClient& c = client();
  constexpr int kLines = 50;
  std::map<long, long> calls = system_calls_for_lines(c, kLines);
  if (calls.empty()) {
    GTEST_SKIP() << "a child process cannot be traced here";
  }
  long total = 0;
  std::string seen;
  for (const auto& [number, count] : calls) {
    seen += " " + std::to_string(number) + ":" + std::to_string(count);
    const bool memory = number == SYS_mmap || number == SYS_munmap || number == SYS_mremap ||
                        number == SYS_brk || number == SYS_madvise || number == SYS_mprotect;
    if (!memory) total += count;
  }
  EXPECT_LE(total, 2 * kLines) << "system calls by number:" << seen;
  destroy_client();
  EXPECT_EQ(count_of("a counted line"), kLines);
  EXPECT_EQ(log_text().back(), '\n');
}

// Each line goes out whole in one write: two clients appending long lines to
// one file never mix inside a line.
TEST_F(LogTest, TwoClientsAppendingToOneFileNeverMixInsideALine) {
  std::string user = kUser, password = kPassword, host = service.host();
  std::unique_ptr<CurlClient> first, second;
  for (int tries = 0; tries < 5; ++tries) {
    boost::filesystem::remove_all(log_dir());
    first = std::make_unique<CurlClient>(user, password, host, "", 2, log_dir().string(), 0);
    second = std::make_unique<CurlClient>(user, password, host, "", 2, log_dir().string(), 0);
    if (log_files().size() == 1) break;
  }
  ASSERT_EQ(log_files().size(), 1u);
  const std::string a(16384, 'a'), b(16384, 'b');
  constexpr int kLines = 300;
  auto write_lines = [&](CurlClient* c, const std::string& message) {
    for (int i = 0; i < kLines; ++i) c->Log(2, "INFO", "f.cpp", i, message);
  };
  std::thread one(write_lines, first.get(), a);
  std::thread two(write_lines, second.get(), b);
  one.join();
  two.join();
  first.reset();
  second.reset();

  // Split by hand: the line pattern of log_entries() is slow on long lines.
  long as = 0, bs = 0, mixed = 0;
  std::istringstream in(log_text());
  for (std::string line; std::getline(in, line);) {
    auto at = line.find(" f.cpp:");
    if (at == std::string::npos && line.size() < 200 && !line.empty()) continue;  // own lines
    auto message = at == std::string::npos ? std::string::npos : line.find(" INFO ", at);
    std::string text = message == std::string::npos ? line : line.substr(message + 6);
    if (text == a) {
      ++as;
    } else if (text == b) {
      ++bs;
    } else {
      ++mixed;
    }
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(as, kLines);
  EXPECT_EQ(bs, kLines);
}

// The message of a log line is built only when its level is written, and
// nothing thrown while building it reaches the caller.
TEST_F(LogTest, MessageIsBuiltOnlyWhenItsLevelIsWritten) {
  const struct {
    std::int32_t log_level;
    std::int32_t level;
    bool built;
  } cases[] = {{0, 2, false}, {0, 4, false}, {4, 2, false}, {4, 4, true}, {2, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("log level " + std::to_string(c.log_level) + ", line " + std::to_string(c.level));
    destroy_client();
    boost::filesystem::remove_all(log_dir());
    CurlClient& cl = client({c.log_level, 0});
    const char* word = c.level == 2 ? "INFO" : "ERROR";
    int builds = 0;
    CurlClientTestAccess::log_through_macro(cl, c.level, word, [&] {
      ++builds;
      return std::string("built");
    });
    EXPECT_EQ(builds, c.built ? 1 : 0);
    EXPECT_EQ(log_has(word, "built"), c.built);
  }
}

TEST_F(LogTest, FailureWhileBuildingAMessageNeverReachesTheCaller) {
  CurlClient& c = client();
  EXPECT_NO_THROW(CurlClientTestAccess::log_through_macro(
      c, 2, "INFO", []() -> std::string { throw std::out_of_range("cannot be written"); }));
  c.Log(2, "INFO", __FILE__, __LINE__, "next line");
  EXPECT_TRUE(logged("INFO", "next line"));
  EXPECT_FALSE(log_has("INFO", "cannot be written"));
}

TEST_F(LogTest, DirectoryThatIsAFileLeavesTheClientWithoutLog) {
  std::string user = kUser, password = kPassword, host = service.host();
  std::string path = (temp_dir() / "plain-file").string();
  std::ofstream(path) << "x";
  service.reply("GET", api("/file_servers"), Reply::json(200, kFileServerReply));
  {
    CurlClient c(user, password, host, "", 2, path, 0);
    EXPECT_TRUE(c.get_file_server()->statusIsSet());
  }
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "x");
}

TEST_F(LogTest, TwoClientsInOneSecondShareTheFileAndKeepBothLogs) {
  std::string user = kUser, password = kPassword, host = service.host();
  // Retry until both constructions fall within the same second.
  for (int tries = 0; tries < 5; ++tries) {
    boost::filesystem::remove_all(log_dir());
    { CurlClient first(user, password, host, "", 2, log_dir().string(), 0); }
    { CurlClient second(user, password, host, "", 2, log_dir().string(), 0); }
    if (log_files().size() == 1) break;
  }
  ASSERT_EQ(log_files().size(), 1u);
  EXPECT_EQ(count_of("Initializing Curl"), 2);
  EXPECT_EQ(count_of("Curl destructor called"), 2);
}

TEST_F(LogTest, EmptyDirectoryMeansTheCurrentOne) {
  auto previous = boost::filesystem::current_path();
  boost::filesystem::current_path(temp_dir());
  std::string user = kUser, password = kPassword, host = service.host();
  { CurlClient c(user, password, host, "", 2, "", 0); }
  boost::filesystem::current_path(previous);
  int logs = 0;
  for (const auto& entry : boost::filesystem::directory_iterator(temp_dir())) {
    logs += entry.path().filename().string().rfind("zeq_curl_rest_sdk_", 0) == 0;
  }
  EXPECT_EQ(logs, 1);
}

}  // namespace
