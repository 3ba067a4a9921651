// An in-process HTTPS file service for the client tests.
//
// Each instance listens on port 9440 (the port the client always uses) of its
// own loopback address in 127.0.0.0/8, so that test processes running in
// parallel never collide; give host() to the client. The server runs its io
// loop on its own thread, serves many requests per connection (keep-alive),
// answers from per-test scripts and records every request as it came off the
// wire.
//
// Scripting. Requests are matched by method and path: first against scripts
// for the full raw target (with the query), then for the path (the target
// without the query). Paths are the whole request path, e.g.
// api("/file_servers") == "/api/pemblor/v3/file_servers".
// Each reply() call appends to the sequence of its (method, path): a Reply is
// served times() requests (default 1), then the next one; the last one
// repeats once the sequence is spent. An entry that was spent while repeating
// as the last one is skipped as soon as another is appended after it.
// Unscripted requests get 404 with the body
//   {"message_list":[{"reason":"NOT_FOUND","message":"no script for GET /path"}]}
//
//   FakeFileService svc;
//   svc.reply("GET", FakeFileService::api("/file_servers"),
//             Reply::json(200, R"({"status":{"state":"COMPLETE"}})"));
//   svc.reply("POST", FakeFileService::api("/mount_targets/list"),
//             Reply::reset().times(2));   // two resets, then ...
//   svc.reply("POST", FakeFileService::api("/mount_targets/list"), Reply::json(200, "{}"));
//   CurlClient client(user, password, svc.host(), ...);
//   ...
//   auto reqs = svc.requests();
//   EXPECT_EQ(reqs[0].header("authorization"), "Basic ...");
//
// Cookies: add a "Set-Cookie" header to a Reply; the recorded "Cookie" header
// of later requests shows what the client sent back.
//
// Not copyable; the destructor stops the server and drops all connections.
#pragma once

#include "TestTls.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pemblor::test {

// One request as the server received it.
struct RecordedRequest {
  std::string method;  // e.g. "GET"
  std::string target;  // raw request target exactly as on the wire, query included
  std::string path;    // target up to (not including) the first '?'
  std::string query;   // after the first '?', empty when none
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;
  std::size_t connection = 0;  // 1-based number of the TCP connection it came on

  // Value of the first header of that name (case-insensitive), "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
  // Values of every header of that name, in order.
  std::vector<std::string> headerValues(const std::string& name) const;
};

// What the server does with one request.
struct Reply {
  enum class Failure {
    None,         // send the reply normally
    Close,        // close the TCP connection without any reply (no TLS close_notify)
    Reset,        // reset the connection (SO_LINGER 0, then close): the peer sees RST
    PartialBody,  // send the status line and headers with Content-Length of the full
                  // body, then only partial_bytes of it, then close
    Hang,         // send nothing for hang_for, then close without a reply
    Stall,        // as PartialBody, but then stay silent for hang_for with the
                  // connection open, then close
  };

  unsigned status = 200;
  std::string body;
  // Extra response headers, in order; several of one name are all sent
  // (e.g. two Set-Cookie). "Content-Type: application/json" is added unless
  // a Content-Type is given here; Content-Length is always computed.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // real-time wait before acting
  Failure failure = Failure::None;
  std::size_t partial_bytes = 0;          // PartialBody: body bytes actually sent
  std::chrono::milliseconds hang_for{0};  // Hang, Stall: how long to stay silent
  bool close_after = false;               // close the connection after this reply
  unsigned count = 1;                     // how many requests this entry serves

  // Builders.
  static Reply json(unsigned status, std::string body);
  static Reply close();
  static Reply reset();
  static Reply partialBody(std::string full_body, std::size_t bytes_sent, unsigned status = 200);
  static Reply hang(std::chrono::milliseconds how_long);
  static Reply stall(std::string full_body, std::size_t bytes_sent,
                     std::chrono::milliseconds how_long);

  Reply& header(std::string name, std::string value);
  Reply& after(std::chrono::milliseconds wait);  // sets delay
  Reply& times(unsigned n);                      // sets count (n >= 1)
  Reply& closeAfter();                           // sets close_after
};

class FakeFileService {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  struct Options {
    ServerCert certificate = ServerCert::Trusted;
    // Accept every connection and never answer on it, not even the TLS
    // handshake; the connection stays open while the service lives.
    bool silent = false;
  };

  static constexpr std::uint16_t kPort = 9440;
  static constexpr const char* kApiPrefix = "/api/pemblor/v3";
  // kApiPrefix + path.
  static std::string api(const std::string& path);

  FakeFileService();
  explicit FakeFileService(Options options);
  ~FakeFileService();
  FakeFileService(const FakeFileService&) = delete;
  FakeFileService& operator=(const FakeFileService&) = delete;

  // The bound address as dotted text, e.g. "127.31.2.7": the host for the client.
  const std::string& host() const;
  std::uint16_t port() const { return kPort; }
  // "https://" + host() + ":9440" + kApiPrefix, as the client builds it.
  std::string baseUrl() const;

  // Appends a reply to the sequence of (method, path); see the file comment.
  void reply(const std::string& method, const std::string& path, Reply reply);
  // Appends a dynamic entry: `handler` is called on the server thread for each
  // request it serves (without any lock held, so it may call requests()).
  // `count` as Reply::count. An exception from it becomes a 500 reply.
  void reply(const std::string& method, const std::string& path, Handler handler,
             unsigned count = 1);

  // Copy of every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  // Requests received for `method` and `path` (path matched against
  // RecordedRequest::path), in order.
  std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
  // Number of TCP connections accepted so far.
  std::size_t connections() const;

  // Forgets all scripts, recorded requests and the connection count.
  void clear();
  // Forgets recorded requests and the connection count only.
  void clearRequests();

  struct Impl;  // opaque: keeps Beast and Asio out of this header

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pemblor::test
