// Every CurlClient operation against replies made from the input, with the
// transport replaced inside this program: it defines the libcurl entry points
// that the client calls for a transfer (curl_easy_setopt, curl_easy_perform,
// curl_easy_getinfo), records the write callback and its target, forwards the
// options to the real libcurl and never opens a connection. Pauses run on a
// virtual clock. Every failure must reach the caller as PemblorException or
// web::json::json_exception; anything else is a crash, and libFuzzer's
// -timeout catches a loop without end.
//
// Input: byte 0 picks the operation, byte 1 holds flags (bit 0 wait, bit 1
// reuse, bit 2 optional arguments given, bit 3 log on, bits 4-5 retry limit);
// the rest is the replies, one per transfer, separated by "\n##\n" (the last
// one repeats). A reply is three status digits, one character for the
// transfer's result (a blank: success) and the body:
//   "200 {\"status\":{\"state\":\"COMPLETE\"}}"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cpprest/json.h>
#include <boost/filesystem.hpp>
#include <boost/optional.hpp>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Clock.h"
#include "CurlClient.h"
#include "PemblorException.h"

namespace {

// ---------------------------------------------------------------- replies

struct Transfer {
  // transfer_from overwrites this default, so a record without digits yields status 0, not 200.
  long status = 200;
  CURLcode result = CURLE_OK;
  std::string body;
};

// Picked by the record's fourth character modulo the array size: 'A' is 65, and 65 % 8 = 1 gives
// CURLE_OPERATION_TIMEDOUT. CURLE_OK must stay out of the list, because a non-blank character is
// meant to make the transfer fail.
const CURLcode kFailures[] = {CURLE_COULDNT_CONNECT, CURLE_OPERATION_TIMEDOUT,  CURLE_PARTIAL_FILE,
                              CURLE_RECV_ERROR,      CURLE_SSL_CONNECT_ERROR,   CURLE_GOT_NOTHING,
                              CURLE_SEND_ERROR,      CURLE_COULDNT_RESOLVE_HOST};

// Accepts a record of any length, so no input is rejected here. A character that is not a digit
// counts as 0 ("2x4" gives 204), and a short record simply has fewer digits ("20" gives 20, an
// empty one 0).
Transfer transfer_from(const std::string& record) {
  Transfer t;
  long status = 0;
  for (std::size_t i = 0; i < 3 && i < record.size(); ++i) {
    char c = record[i];
    status = status * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  t.status = status;
  // A record that ends after the status has no fourth character and counts as a success with an
  // empty body.
  if (record.size() > 3 && record[3] != ' ') {
    t.result = kFailures[static_cast<unsigned char>(record[3]) % std::size(kFailures)];
  }
  if (record.size() > 4) t.body = record.substr(4);
  return t;
}

// Carries one input's replies and links the replaced entry points: curl_easy_perform takes a reply
// and leaves status and delivered here, where curl_easy_getinfo reads them afterwards. It must
// hold at least one transfer before take() runs, since take() indexes the vector unchecked.
struct Script {
  std::vector<Transfer> transfers;
  std::size_t next = 0;
  long status = 0;           // of the last transfer
  curl_off_t delivered = 0;  // body bytes of the last transfer

  const Transfer& take() {
    const Transfer& t = transfers[next];
    // The index stops at the last element. With three replies the calls return 0, 1, 2, 2 and so
    // on, so a client that retries or polls more often than the input foresaw still gets an
    // answer.
    if (next + 1 < transfers.size()) ++next;
    return t;
  }
};

Script script;

// ---------------------------------------------------------------- transport

using WriteFunction = std::size_t (*)(char*, std::size_t, std::size_t, void*);
WriteFunction write_callback = nullptr;
void* write_target = nullptr;

template <class F>
F real(const char* name) {
  // RTLD_NEXT searches the objects loaded after this program, which skips the definitions below. A
  // lookup that found those would make each forwarder call itself without end.
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) {
    std::fprintf(stderr, "fuzz_client: no %s in libcurl\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(symbol);
}

}  // namespace

// libcurl declares these with an enumeration before the "...", which clang
// warns about for va_start; the declarations are libcurl's and stay as they are.
#pragma clang diagnostic ignored "-Wvarargs"

extern "C" {

// A variadic argument must be read with the type it was passed as, and libcurl encodes that type
// in the option's number: below 10000 a long, from 30000 up to 40000 a curl_off_t, otherwise a
// pointer. CURLOPT_WRITEDATA (10001) and CURLOPT_WRITEFUNCTION (20011) therefore both reach the
// last branch, where they are recorded. The record is global, not kept by handle, so the latest
// setting wins.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  static auto forward = real<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    long value = va_arg(args, long);
    rc = forward(handle, option, value);
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    curl_off_t value = va_arg(args, curl_off_t);
    rc = forward(handle, option, value);
  } else {
    void* value = va_arg(args, void*);
    if (option == CURLOPT_WRITEFUNCTION) write_callback = reinterpret_cast<WriteFunction>(value);
    if (option == CURLOPT_WRITEDATA) write_target = value;
    rc = forward(handle, option, value);
  }
  va_end(args);
  return rc;
}

// One transfer: the next reply of the script goes to the write callback in
// blocks of at most CURL_MAX_WRITE_SIZE, as libcurl delivers a body.
CURLcode curl_easy_perform(CURL*) {
  // The reply is used up even when no callback is set and the call fails on the next check.
  const Transfer& t = script.take();
  // Cleared first, so that after any failure curl_easy_getinfo reports status 0 instead of the
  // previous transfer's status.
  script.status = 0;
  script.delivered = 0;
  if (!write_callback) return CURLE_WRITE_ERROR;
  std::string block;
  // With the usual block size of 16384, a body of 40000 bytes arrives as 16384, 16384 and 7232. An
  // empty body makes no callback call at all.
  for (std::size_t at = 0; at < t.body.size(); at += CURL_MAX_WRITE_SIZE) {
    // The callback takes a non-const pointer, so it gets a copy. The scripted body stays intact
    // for the case where this reply repeats.
    block.assign(t.body, at, CURL_MAX_WRITE_SIZE);
    // libcurl treats a count other than the one offered as an abort by the callback. The refused
    // block is not added to delivered.
    if (write_callback(block.data(), 1, block.size(), write_target) != block.size()) {
      return CURLE_WRITE_ERROR;
    }
    script.delivered += static_cast<curl_off_t>(block.size());
  }
  // The body has already been delivered when a scripted failure is returned, so the client meets
  // the harder case of data followed by an error.
  if (t.result == CURLE_OK) script.status = t.status;
  return t.result;
}

// The real handle has performed no transfer, so the two values describing one come from the
// script. Other queries go to libcurl.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  static auto forward = real<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  va_list args;
  va_start(args, info);
  // curl_easy_getinfo takes a pointer for whichever value is asked, so one read as void* covers
  // them all.
  void* target = va_arg(args, void*);
  va_end(args);
  if (info == CURLINFO_RESPONSE_CODE) {
    *static_cast<long*>(target) = script.status;
    return CURLE_OK;
  }
  if (info == CURLINFO_SIZE_DOWNLOAD_T) {
    *static_cast<curl_off_t*>(target) = script.delivered;
    return CURLE_OK;
  }
  return forward(handle, info, target);
}

}  // extern "C"

namespace {

// ---------------------------------------------------------------- time

class VirtualClock : public pemblor::detail::Clock {
 public:
  // Time advances only through sleep_for, so a wait of minutes costs no real time, and a loop that
  // waits for a deadline reaches it by sleeping.
  time_point now() override { return now_; }
  void sleep_for(std::chrono::milliseconds duration) override { now_ += duration; }

 private:
  time_point now_{};
};

VirtualClock virtual_clock;
// Stays empty when the directory cannot be made, and logging is then off whatever the input's flag
// says.
boost::filesystem::path log_dir;

// ---------------------------------------------------------------- operations

using Acl = std::vector<std::pair<std::string, std::string>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The member order matters: LLVMFuzzerTestOneInput fills this by position from bits 0, 1 and 2.
struct Flags {
  bool wait, reuse, optional;
};

// The result refers to value and does not copy it, so value must outlive the call it is passed to.
// The static locals of run do, and the temporary "BLACKLIST" string lives until the end of its
// full call expression.
template <class T>
boost::optional<const T&> maybe(bool given, const T& value) {
  return given ? boost::optional<const T&>(value) : boost::none;
}

void run(CurlClient& c, unsigned char op, const Flags& f) {
  static const std::string uuid = "2b9c1a40-0000-4000-8000-00000000beef";
  static const std::string other = "7f3e5d10-0000-4000-8000-00000000cafe";
  static const std::string name = "backup";
  static const std::string text = "fuzz";
  static const Acl acl = {{"10.0.0.1", "READ_WRITE"}};
  static const Pairs targets = {{"mount_target", uuid}};
  static const Pairs servers = {{"partner_server", other}};
  static const std::vector<std::string> words = {"NFS", "SMB"};
  const boost::optional<unsigned int> offset =
      f.optional ? boost::optional<unsigned int>(20u) : boost::none;
  const boost::optional<unsigned int> length =
      f.optional ? boost::optional<unsigned int>(5u) : boost::none;
  // The modulus must equal the number of cases, or some operations are never reached or some bytes
  // do nothing. Byte 255 gives 255 % 21 = 3.
  switch (op % 21) {
    case 0:
      c.get_file_server();
      break;
    case 1:
      c.get_mount_target(offset, length);
      break;
    case 2:
      c.get_mount_target(uuid);
      break;
    case 3:
      c.get_mount_target_snapshot(offset, length, maybe(f.optional, uuid));
      break;
    case 4:
      c.get_mount_target_snapshot(uuid);
      break;
    case 5:
      c.create_mount_target_snapshot(uuid, name, text, f.wait);
      break;
    case 6:
      c.delete_mount_target_snapshot(uuid, f.wait);
      break;
    case 7:
      c.create_mount_target_snapshot_incremental_diff(uuid, other, maybe(f.optional, name),
                                                      maybe(f.optional, name));
      break;
    case 8:
      c.create_mount_target_snapshot_full_diff(uuid, maybe(f.optional, name));
      break;
    case 9:
      // This call takes no wait flag, so that bit decides whether the third argument is given. The
      // reuse bit is borrowed in the same way in cases 13 and 19.
      c.get_mount_target_snapshot_diff_page(
          uuid, f.optional ? boost::optional<std::string>(text) : boost::none,
          f.wait ? boost::optional<std::string>("500") : boost::none);
      break;
    case 10:
      c.get_partner_server(offset, length);
      break;
    case 11:
      c.get_partner_server(uuid);
      break;
    case 12:
      c.delete_partner_server(uuid, f.wait);
      break;
    case 13:
      c.update_partner_server(uuid, "BACKUP", "vendor", maybe(f.optional, text),
                              maybe(f.optional, name), maybe(f.optional, text), f.wait,
                              maybe(f.optional, text), maybe(f.optional, acl), maybe(f.reuse, acl),
                              maybe(f.optional, acl));
      break;
    case 14:
      c.create_partner_server(
          name, "BACKUP", "vendor", text, maybe(f.optional, text),
          f.optional ? boost::optional<const std::string>("10.0.0.9") : boost::none,
          f.optional ? boost::optional<const int>(2049) : boost::none, f.wait,
          maybe(f.optional, text), maybe(f.optional, acl), boost::none, maybe(f.optional, acl),
          f.reuse);
      break;
    case 15:
      c.get_notification_policy(offset, length);
      break;
    case 16:
      c.get_notification_policy(uuid);
      break;
    case 17:
      c.delete_notification_policy(uuid, f.wait);
      break;
    case 18:
      c.create_notification_policy(name, words, words, targets, servers, "WHITELIST", words, text,
                                   f.wait);
      break;
    case 19:
      c.update_notification_policy(
          uuid, words, words, targets, servers, maybe(f.optional, std::string("BLACKLIST")),
          maybe(f.optional, words), maybe(f.reuse, name), maybe(f.optional, text), f.wait);
      break;
    case 20:
      c.perform_request("https://files.example.com:9440/api/pemblor/v3/any", "GET");
      break;
  }
  // Reached only when the operation returned without throwing.
  c.get_download_size();
}

// The size counts the whole input, while the text printed by %s ends at the first NUL byte.
[[noreturn]] void fail(const std::string& what, const std::string& input) {
  std::fprintf(stderr, "==fuzz== %s\n==fuzz== input (%zu bytes):\n%s\n", what.c_str(), input.size(),
               input.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pemblor::detail::install_clock(&virtual_clock);
  // The notification policy creation writes its request to standard output.
  int null = open("/dev/null", O_WRONLY);
  // Only standard output is redirected; libFuzzer and fail report on standard error, which stays
  // visible.
  if (null >= 0) dup2(null, STDOUT_FILENO);
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/pemblor-fuzz-client-XXXXXX";
  if (mkdtemp(dir)) log_dir = dir;
  // Registered after log_dir was constructed, so it runs before that object's destructor. The
  // error_code overload keeps a failed removal from throwing out of an exit handler, which would
  // end in std::terminate.
  std::atexit([] {
    boost::system::error_code ignored;
    if (!log_dir.empty()) boost::filesystem::remove_all(log_dir, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const unsigned char op = data[0];
  const unsigned char flags = data[1];
  const Flags f{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
  const bool log = (flags & 8) != 0 && !log_dir.empty();
  static const std::uint32_t kRetry[] = {0, 1, 5, 60};
  // Flags 0x20 give index 2, a retry limit of 5.
  const std::uint32_t retry = kRetry[(flags >> 4) & 3];

  script = Script{};
  const std::string replies = input.substr(2);
  const std::string separator = "\n##\n";
  // Pushes at least one transfer, even for an empty rest. For "200 a\n##\n500 b" the separator is
  // found at 5 and the next record starts at 9. On the last record at is npos, and substr cuts the
  // huge count to the end of the text.
  for (std::size_t from = 0;;) {
    std::size_t at = replies.find(separator, from);
    script.transfers.push_back(transfer_from(replies.substr(from, at - from)));
    if (at == std::string::npos) break;
    from = at + separator.size();
  }

  try {
    std::string user = "backup-operator";
    std::string password = "fuzz-password";
    std::string host = "files.example.com";
    // Built inside the try block, so an exception from the constructor is judged like one from the
    // operation, and the client is destroyed before the cleanup below.
    CurlClient client(user, password, host, "", log ? 2 : 0, log ? log_dir.string() : "", retry);
    run(client, op, f);
  } catch (const PemblorException&) {
  } catch (const web::json::json_exception&) {
  } catch (const std::exception& e) {
    // The handlers above must come first, since the first match wins and this one would otherwise
    // report expected failures as crashes.
    fail(std::string("operation raised ") + typeid(e).name() + ": " + e.what(), input);
  } catch (...) {
    fail("operation raised a value that is not a std::exception", input);
  }
  // The recorded target belonged to a client that is now gone. Without the reset, a later transfer
  // that set no callback would write to it instead of failing.
  write_callback = nullptr;
  write_target = nullptr;
  // Empties the directory but keeps it, so log files from one input do not affect the next.
  if (log) {
    boost::system::error_code ignored;
    for (boost::filesystem::directory_iterator it(log_dir, ignored), end; it != end;
         it.increment(ignored)) {
      boost::filesystem::remove(it->path(), ignored);
    }
  }
  return 0;
}
