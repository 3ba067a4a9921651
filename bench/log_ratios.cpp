// One log line of CurlClient against its floor, timed side by side in one
// process: floor and library alternate, each sample a batch of lines, and the
// row reports the medians of the samples and the median of the per-pair
// ratios.
//
//   log line: CurlClient::Log at INFO of a 100-byte message (log level 2)
//             vs  one write(2) of the same bytes to a file opened O_APPEND
//   (both files in one fresh folder under /tmp, removed at the end; before
//   timing, the client's file is checked to grow by exactly the floor's line)
//
// Output: a line about the log line on standard error, and on standard output
// one row:
//   RATIO<TAB>measure<TAB>floor_ms<TAB>pemblor_ms<TAB>ratio<TAB>goal

#include <pemblor/CurlClient.h>
#include <pemblor/LogTime.h>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "RatioRun.h"

namespace {

// A request URL as the client logs it before a transfer.
constexpr char kMessage[] =
    "Perform Request called with url: "
    "https://files.example.com:9440/api/pemblor/v3/mount_targets/b3a5c1d";
static_assert(sizeof(kMessage) - 1 == 100, "the measure's name says 100 bytes");

std::string g_folder;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "log_ratios: %s\n", what.c_str());
  std::error_code ignored;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ignored);
  std::exit(1);
}

off_t sizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) fail("cannot stat " + path);
  return info.st_size;
}

// The client's log file: the one zeq_curl_rest_sdk_*.log in the folder.
std::string logFileIn(const std::string& folder) {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("zeq_curl_rest_sdk_", 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".log") == 0) {
      if (!found.empty()) fail("more than one log file in " + folder);
      found = entry.path().string();
    }
  }
  if (found.empty()) fail("the client made no log file in " + folder);
  return found;
}

// The last `size` bytes of the file at `path`.
std::string tailOf(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path);
  std::string text(static_cast<size_t>(size), '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), sizeOf(path) - size);
  ::close(fd);
  if (got != static_cast<ssize_t>(size)) fail("cannot read " + path);
  return text;
}

}  // namespace

int main() {
  const int pairs = 11;
  const int batch = 20000;

  char folderName[] = "/tmp/log_ratios.XXXXXX";
  if (::mkdtemp(folderName) == nullptr) fail("cannot make a folder under /tmp");
  g_folder = folderName;

  {
    std::string user = "admin";
    std::string password = "secret";
    std::string host = "files.example.com";
    CurlClient client(user, password, host, "", 2, g_folder, 60);
    const std::string logPath = logFileIn(g_folder);

    // The floor's line: the bytes the client writes for the same call, with
    // the time stamp of now (the client's format, 19 characters).
    const std::string message = kMessage;
    char stamp[zeq_log::kTimeBufferSize];
    zeq_log::get_current_time(stamp);
    if (std::strlen(stamp) != 19) fail("the time stamp is not 19 characters");
    const std::string line = std::string(stamp) + " bench.cpp:42 " +
                             std::to_string(static_cast<unsigned long>(pthread_self())) + " INFO " +
                             message + "\n";

    // One line of the client grows its file by exactly the floor's bytes
    // (the time stamps may differ).
    const off_t before = sizeOf(logPath);
    client.Log(2, "INFO", "bench.cpp", 42, message);
    const off_t grown = sizeOf(logPath) - before;
    if (grown != static_cast<off_t>(line.size()))
      fail("one client line is " + std::to_string(grown) + " bytes, the floor's " +
           std::to_string(line.size()));
    if (tailOf(logPath, grown).compare(19, std::string::npos, line, 19, std::string::npos) != 0)
      fail("the client's line is not the floor's after the time stamp");

    const std::string floorPath = g_folder + "/floor.log";
    const int floorFd = ::open(floorPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (floorFd < 0) fail("cannot open " + floorPath);
    std::fprintf(stderr, "log line: %zu bytes, %d lines per sample, in %s\n", line.size(), batch,
                 g_folder.c_str());

    pemblor_bench::run(
        {"log line: INFO, 100-byte message (x20000)", 2.0, batch,
         [&] {
           if (::write(floorFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
             fail("a write to " + floorPath + " failed");
         },
         [&] { client.Log(2, "INFO", "bench.cpp", 42, message); }},
        pairs);
    ::close(floorFd);
  }

  std::error_code error;
  std::filesystem::remove_all(g_folder, error);
  if (error) fail("cannot remove " + g_folder + ": " + error.message());
  return 0;
}
