// The client's transport: construction, the one request path with retry and
// error decoding, the log, and the helpers the operations share.

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <utility>

#include "Clock.h"
#include "CurlClient.h"
#include "CurlClientInternal.h"
#include "LogTime.h"
#include "TransferTimeouts.h"
#include "UrlEncode.h"
#include "model/detail_read.h"

namespace {

// A transfer slower than 1 byte/s for the stall limit counts as failed (and
// is retried).
constexpr long kLowSpeedLimitBytes = 1;
constexpr std::chrono::seconds kFirstRetryPause{1};
constexpr std::chrono::seconds kLongestRetryPause{30};

std::string base_name(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the log file for appending, readable and writable (the last byte may
// be read before a line). A new file is created exclusively and given mode
// 0600 through its descriptor, whatever the umask: a umask that takes away the
// owner's read bit would keep a second client of the same second from opening
// it. An existing one (made by a client started in the same second) is used
// only when it is a regular file of the effective user with no other name:
// never a symbolic link, nor a FIFO (it would block every write and, without a
// reader, the open itself), nor a file another user planted or a hard link to
// some other file. `created` tells which of the two it was. -1 when the file
// cannot be used.
int open_log_file(const char* path, bool& created) {
  int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    created = true;
    // A failure leaves the mode the umask gave, which is never wider.
    ::fchmod(fd, 0600);
    return fd;
  }
  if (errno != EEXIST) return -1;
  created = false;
  fd = ::open(path, O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  int flags = -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_nlink != 1 || (flags = ::fcntl(fd, F_GETFL)) < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Makes the log folder, one level, accessible to its owner only whatever the
// umask. The mode is set on the folder just made, never through a symbolic
// link put in its place: through a descriptor of it, or, when the umask took
// away the owner's read bit so that it cannot be opened for reading, with
// fchmodat told not to follow a link. False when the folder cannot be made or
// given its mode; a folder that exists already is used as it is.
bool make_log_folder(const char* path) {
  if (::mkdir(path, 0700) != 0) return errno == EEXIST;
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return errno == EACCES && ::fchmodat(AT_FDCWD, path, 0700, AT_SYMLINK_NOFOLLOW) == 0;
  }
  bool done = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return done;
}

// Whether the file, `size` bytes long, ends inside a line that another writer
// cut short (a full disk or a file size limit may have stopped it half-way).
// A file whose last byte is no line break may also hold a line that another
// writer is writing at this very moment: its size then grows page by page,
// each step ending on a page boundary. Such a size is taken for a line in
// progress, which will end with its own line break, and the file is not read.
bool ends_inside_a_cut_line(int fd, off_t size) {
  static const long page = ::sysconf(_SC_PAGESIZE);
  if (size <= 0 || (page > 0 && size % page == 0)) return false;
  char last = '\n';
  ssize_t got;
  do {
    got = ::pread(fd, &last, 1, size - 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 && last != '\n';
}

// Writes the whole data, going on only after a short write. Returns how many
// bytes were written: fewer than all when a write failed, which loses the
// rest of the line, as a full disk would.
std::size_t write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t written = ::write(fd, data + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

}  // namespace

// Writes the whole line with one write(2), going on only after a short write:
// lines of two clients appending to one file never mix. No lock is taken, so
// a line never waits on another process. When the file ends inside a line cut
// short, by this client or another, a line break goes in front of the text,
// in the same write, so that the text starts a line of its own.
//
// While the file's size is where this client's last write ended, nobody
// wrote since, and this client knows how the file ends: a line costs a seek
// to the end, which gives the size, and the write. Otherwise another writer's
// last line is looked at. A line that another writer cuts between this check
// and this write stays glued to this one; a line in progress mistaken for a
// cut one leaves an empty line.
void CurlClient::LogFile::write_line(const std::string& text) {
  // The size from the end offset rather than fstat: a write after a look at
  // the file's times must give the file new times of its own, which costs the
  // write more than the look. Appending writes go to the end wherever the
  // offset stands.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const bool known = size >= 0;
  const bool cut = known && (size == end ? inside : ends_inside_a_cut_line(fd, size));
  const std::string* data = &text;
  std::string ended;
  if (cut) {
    ended.reserve(text.size() + 1);
    ended += '\n';
    ended += text;
    data = &ended;
  }
  const std::size_t written = write_all(fd, data->data(), data->size());
  end = known ? size + static_cast<off_t>(written) : -1;
  inside = written == 0 ? cut : (*data)[written - 1] != '\n';
}

std::size_t write_function(void* data, std::size_t size, std::size_t count, std::string* target) {
  std::size_t bytes = size * count;
  try {
    target->append(static_cast<const char*>(data), bytes);
  } catch (...) {
    return 0;  // out of memory: libcurl ends the attempt, which is retried
  }
  return bytes;
}

utility::string_t string_to_string_t(std::string text) { return text; }
std::string string_t_to_string(utility::string_t text) { return text; }

namespace pemblor {
namespace detail {

web::json::value parse_reply(const std::string& text) {
  return io::swagger::client::model::detail::parseJson(string_to_string_t(text));
}

std::string json_text(const web::json::value& value) {
  return string_t_to_string(value.serialize());
}

}  // namespace detail
}  // namespace pemblor

void CurlClient::EasyHandleDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }
void CurlClient::HeaderListDeleter::operator()(curl_slist* list) const {
  curl_slist_free_all(list);
}
CurlClient::GlobalInit::GlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }
CurlClient::GlobalInit::~GlobalInit() { curl_global_cleanup(); }

CurlClient::CurlClient(std::string& user, std::string& password, std::string& host,
                       std::string /*reserved*/, std::int32_t log_level, std::string log_dir,
                       std::uint32_t retry_seconds)
    : log_level(log_level), retry_seconds(retry_seconds) {
  if (log_level != 0) open_log(log_dir);
  PEMBLOR_LOG_INFO("Initializing Curl");
  if (!pemblor::detail::is_valid_host(host)) {
    PEMBLOR_LOG_ERROR("Invalid host name");
    pemblor::detail::raise(PemblorError::INVALID_ARGUMENT, "Invalid host name");
  }
  global_init = std::make_unique<GlobalInit>();
  curl_handle.reset(curl_easy_init());
  if (!curl_handle) {
    PEMBLOR_LOG_ERROR("Curl Initialization Failed");
    return;
  }
  PEMBLOR_LOG_INFO("Curl Initialized Succesfully");
  base_url = "https://" + host + ":9440/api/pemblor/v3";
  PEMBLOR_LOG_INFO("base_url : " + base_url);
  configure_handle(user, password);
}

CurlClient::~CurlClient() {
  PEMBLOR_LOG_INFO("Curl destructor called");
  header_list.reset();
  curl_handle.reset();
  global_init.reset();
  // The log file is closed last, by its member.
}

CurlClient::LogFile::~LogFile() {
  if (fd >= 0) ::close(fd);
}

// A log folder that cannot be examined or made, or a file that cannot be
// opened, leaves the client without log; nothing of it is raised.
void CurlClient::open_log(const std::string& log_dir) {
  char stamp[zeq_log::kTimeBufferSize];
  zeq_log::get_current_time(stamp);
  std::string file_name = std::string("zeq_curl_rest_sdk_") + stamp + ".log";
  boost::filesystem::path path(file_name);
  if (!log_dir.empty()) {
    boost::filesystem::path dir(log_dir);
    if (!make_log_folder(dir.c_str())) return;
    path = dir / file_name;
  }
  // Appending: a second client started in the same second keeps the first
  // one's lines. A file this client made ends where its lines will start.
  bool created = false;
  log_file.fd = open_log_file(path.c_str(), created);
  if (log_file.fd >= 0 && created) log_file.end = 0;
}

bool CurlClient::log_enabled(std::int32_t level) const {
  return log_level != 0 && level >= log_level && log_file.fd >= 0;
}

// Every option that all requests share is set here, and every result is
// checked: a handle that could not be made safe is not used.
void CurlClient::configure_handle(const std::string& user, const std::string& password) {
  CURL* h = curl_handle.get();
  CURLcode rc = CURLE_OK;
  auto set = [&rc](CURLcode result) {
    if (rc == CURLE_OK) rc = result;
  };
  // User name and password are given apart, so that a ":" in the user name
  // cannot move bytes into the password.
  set(curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
  set(curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str()));
  set(curl_easy_setopt(h, CURLOPT_VERBOSE, 0L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  const pemblor::detail::TransferTimeouts timeouts = pemblor::detail::transfer_timeouts();
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count())));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimitBytes));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall.count())));
  set(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  if (list) {
    header_list.reset(list);
    list = curl_slist_append(list, "Accept: application/json");
  }
  if (!list) {
    set(CURLE_OUT_OF_MEMORY);
  } else {
    set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get()));
  }
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_function));
  if (rc != CURLE_OK) {
    PEMBLOR_LOG_ERROR(std::string("Curl configuration failed with error: ") +
                      curl_easy_strerror(rc));
    pemblor::detail::raise(PemblorError::CURL_REQUEST_FAILED, "Failed to configure curl");
  }
}

void CurlClient::Log(std::int32_t level, std::string level_word, std::string file,
                     std::int32_t line, std::string message) {
  if (!log_enabled(level)) return;
  try {
    char stamp[zeq_log::kTimeBufferSize];
    zeq_log::get_current_time(stamp);
    std::string text = stamp;
    text += ' ';
    text += base_name(file);
    text += ':';
    text += std::to_string(line);
    text += ' ';
    text += std::to_string(static_cast<unsigned long>(pthread_self()));
    text += ' ';
    text += level_word;
    text += ' ';
    text += message;
    text += '\n';
    log_file.write_line(text);
  } catch (...) {
    // Logging never fails an operation.
  }
}

std::string CurlClient::perform_request(std::string url, std::string method) {
  return perform(url, method, nullptr);
}

std::string CurlClient::set_post_field_and_perform_request(std::string body, std::string url,
                                                           std::string method) {
  PEMBLOR_LOG_INFO("set_post_field_and_perform_request called with url: " + url);
  PEMBLOR_LOG_INFO("set_post_field_and_perform_request called with post field: " + body);
  std::string reply = perform(url, method, &body);
  PEMBLOR_LOG_INFO("set_post_field_and_perform_request response:\n " + reply);
  return reply;
}

double CurlClient::get_download_size() {
  if (!curl_handle) return 0;
  curl_off_t bytes = 0;
  if (curl_easy_getinfo(curl_handle.get(), CURLINFO_SIZE_DOWNLOAD_T, &bytes) != CURLE_OK) return 0;
  return static_cast<double>(bytes);
}

std::string CurlClient::perform(const std::string& url, const std::string& method,
                                const std::string* body) {
  PEMBLOR_LOG_INFO("Perform Request called with url: " + url);
  pemblor::detail::Clock& clock = pemblor::detail::current_clock();
  std::string reply;
  auto start = clock.now();
  std::chrono::seconds pause = kFirstRetryPause;
  CURLcode result;
  for (;;) {
    reply.clear();
    result = attempt(url, method, body, reply);
    if (result == CURLE_OK) break;
    clock.sleep_for(pause);
    pause = std::min(pause * 2, kLongestRetryPause);
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start).count();
    if (elapsed >= static_cast<long long>(retry_seconds)) break;
  }
  forget_body();
  if (result != CURLE_OK) {
    PEMBLOR_LOG_ERROR(std::string("Perform request failed with error: ") +
                      curl_easy_strerror(result));
    pemblor::detail::raise(PemblorError::CURL_REQUEST_FAILED, "Failed to perform curl request");
  }
  long status = 0;
  curl_easy_getinfo(curl_handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) raise_error_reply(reply, status);
  return reply;
}

// One transfer. Method, URL, body and reply target are set for each attempt,
// so an attempt never sees what an earlier request left in the handle.
CURLcode CurlClient::attempt(const std::string& url, const std::string& method,
                             const std::string* body, std::string& reply) {
  CURL* h = curl_handle.get();
  if (!h) return CURLE_FAILED_INIT;
  CURLcode rc = CURLE_OK;
  auto set = [&rc](CURLcode result) {
    if (rc == CURLE_OK) rc = result;
  };
  if (body) {
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data()));
  } else {
    forget_body();
  }
  set(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()));
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply));
  if (rc != CURLE_OK) return rc;
  return curl_easy_perform(h);
}

// Drops the body of the last request from the handle: the next request
// without a body sends none, and the handle keeps no pointer to freed text.
void CurlClient::forget_body() {
  CURL* h = curl_handle.get();
  if (!h) return;
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
}

// The text of an error reply is the first message's "reason" (and
// "message"), each written as JSON; a reply without them is named by its
// status.
void CurlClient::raise_error_reply(const std::string& reply, long status) {
  std::string text;
  try {
    web::json::value value = pemblor::detail::parse_reply(reply);
    if (value.is_object() && value.has_field("message_list")) {
      const web::json::value& list = value.at("message_list");
      if (list.is_array() && list.size() > 0 && list.at(0).is_object() &&
          list.at(0).has_field("reason")) {
        const web::json::value& first = list.at(0);
        text = pemblor::detail::json_text(first.at("reason"));
        if (first.has_field("message")) {
          text += ". Message: " + pemblor::detail::json_text(first.at("message"));
        }
      }
    }
  } catch (const web::json::json_exception&) {
    text.clear();
  }
  if (text.empty()) text = "HTTP status " + std::to_string(status);
  PEMBLOR_LOG_INFO("Perform request response:\n " + text);
  pemblor::detail::raise(PemblorError::HTTP_ERROR_REPLY, text);
}

std::string CurlClient::path_segment(const std::string& uuid) {
  if (uuid.empty() || uuid == "." || uuid == "..") {
    std::string message = "Invalid uuid: \"" + uuid + "\"";
    PEMBLOR_LOG_ERROR(message);
    pemblor::detail::raise(PemblorError::INVALID_ARGUMENT, message);
  }
  return pemblor::detail::percent_encode(uuid);
}

void CurlClient::pause_for(std::chrono::milliseconds duration) {
  pemblor::detail::current_clock().sleep_for(duration);
}

std::string CurlClient::wait_for_state(std::string state, std::chrono::milliseconds pause,
                                       int max_reads, const std::function<std::string()>& reread) {
  for (int reads = 0; state != pemblor::detail::kStateComplete &&
                      state != pemblor::detail::kStateError && reads < max_reads;
       ++reads) {
    PEMBLOR_LOG_INFO("Waiting for state to move to COMPLETE");
    pause_for(pause);
    state = reread();
  }
  return state;
}

boost::optional<std::string> CurlClient::wait_for_read_failure(
    std::chrono::milliseconds pause, int max_reads, const std::function<void()>& reread) {
  for (int reads = 0; reads < max_reads; ++reads) {
    try {
      reread();
    } catch (const std::exception& failure) {
      return std::string(failure.what());
    }
    pause_for(pause);
  }
  return boost::none;
}
