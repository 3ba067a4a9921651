// The only translation unit of the support library that compiles Beast/Asio.
#include "FakeFileService.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pemblor::test {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// ---------------------------------------------------------------- values

namespace {

// The size test must come first: the three-iterator std::equal reads as many characters from b as
// a has. The bytes go to std::tolower as unsigned char because a negative value other than EOF is
// undefined there.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string jsonEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Both strings are escaped because serve() passes in request targets and exception texts, which
// may hold quotes.
std::string errorBody(const std::string& reason, const std::string& message) {
  return R"({"message_list":[{"reason":")" + jsonEscape(reason) + R"(","message":")" +
         jsonEscape(message) + R"("}]})";
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers)
    if (equalsIgnoreCase(h.first, name)) return h.second;
  // An absent header and one sent with an empty value look the same here; hasHeader() tells them
  // apart.
  return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
}

std::vector<std::string> RecordedRequest::headerValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& h : headers)
    if (equalsIgnoreCase(h.first, name)) values.push_back(h.second);
  return values;
}

Reply Reply::json(unsigned status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::close() {
  Reply r;
  r.failure = Failure::Close;
  return r;
}

Reply Reply::reset() {
  Reply r;
  r.failure = Failure::Reset;
  return r;
}

Reply Reply::partialBody(std::string full_body, std::size_t bytes_sent, unsigned status) {
  Reply r = json(status, std::move(full_body));
  r.failure = Failure::PartialBody;
  // full_body has been moved from by now, so the size comes from r.body. The clamp keeps
  // partial_bytes within the body: with a 10-byte body, asking for 100 sends all 10 and then still
  // closes the connection.
  r.partial_bytes = std::min(bytes_sent, r.body.size());
  return r;
}

Reply Reply::hang(std::chrono::milliseconds how_long) {
  Reply r;
  r.failure = Failure::Hang;
  r.hang_for = how_long;
  return r;
}

Reply Reply::stall(std::string full_body, std::size_t bytes_sent,
                   std::chrono::milliseconds how_long) {
  // Takes the clamping and the default status 200 from partialBody(), then replaces the failure
  // kind it set.
  Reply r = partialBody(std::move(full_body), bytes_sent);
  r.failure = Failure::Stall;
  r.hang_for = how_long;
  return r;
}

Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::after(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

Reply& Reply::times(unsigned n) {
  // An entry serves at least one request, so times(0) counts as times(1).
  count = n == 0 ? 1 : n;
  return *this;
}

Reply& Reply::closeAfter() {
  close_after = true;
  return *this;
}

std::string FakeFileService::api(const std::string& path) { return kApiPrefix + path; }

// ---------------------------------------------------------------- server

namespace {

struct Entry {
  Reply reply;
  FakeFileService::Handler handler;  // when set, makes the reply
  // Requests this entry still has to serve. It stays at 0 while the entry repeats as the last of
  // its sequence.
  unsigned remaining;
};

}  // namespace

struct FakeFileService::Impl {
  Options options;
  std::string host;

  // Guards scripts, recorded and both connection counters, which the io thread and the test's own
  // threads share.
  mutable std::mutex mutex;
  // Keyed by (method, path or full target). A deque in the map is never empty: append() creates it
  // together with its first entry, and serve() leaves at least one in place.
  std::map<std::pair<std::string, std::string>, std::deque<Entry>> scripts;
  std::vector<RecordedRequest> recorded;
  std::size_t connections = 0;
  // Source of the connection numbers. Unlike connections it is not reset by clear() or
  // clearRequests(), so a number is never given out twice by one service.
  std::size_t next_connection = 0;

  // Declared before the io context: pending handlers (and with them the
  // sessions' streams) are destroyed with the context.
  ssl::context tls{ssl::context::tls_server};
  // Run by one thread only, so the handlers of all sessions execute one at a time and need no
  // strand or lock for session state.
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  // Connections of a silent service, kept open and never read (io thread only).
  std::vector<tcp::socket> silent_sockets;
  std::thread thread;

  void bind();
  void accept();
  void append(const std::string& method, const std::string& path, Entry entry);
  Reply serve(const RecordedRequest& request);
  std::size_t connectionAccepted() {
    std::lock_guard<std::mutex> lock(mutex);
    ++connections;
    return ++next_connection;
  }
};

namespace {

// Picks the next address of this process's share of 127.0.0.0/8: the second
// and third octets derive from the pid, the last one counts up (1..254).
std::string candidateAddress() {
  static std::atomic<unsigned> counter{0};
  const unsigned n = counter++;
  const unsigned pid = static_cast<unsigned>(::getpid());
  // For pid 300 and n = 0: b = 1 + 300 % 254 = 47, c = 300 / 254 = 1, d = 1, giving 127.47.1.1.
  // After 254 addresses d starts again at 1 and c moves up by one. Shares of different processes
  // can still overlap, which bind() handles by trying the next address.
  const unsigned b = 1 + pid % 254;
  const unsigned c = (pid / 254 + n / 254) % 256;
  const unsigned d = 1 + n % 254;
  return "127." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

// Serves one TCP connection: handshake, then a cycle of read(), onRequest(), act() and respond()
// for as long as the connection is kept alive. Each pending operation holds a shared_ptr to the
// session, so it lives until a handler finishes without starting another operation. It must
// therefore be created by make_shared before start() is called.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(FakeFileService::Impl& service, tcp::socket socket, std::size_t id)
      : service_(service), stream_(std::move(socket), service.tls), timer_(service.ioc), id_(id) {}

  void start() {
    stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](error_code ec) {
      // After a failed handshake nothing further is scheduled; the last reference goes with this
      // handler and the socket closes with the session.
      if (!ec) self->read();
    });
  }

 private:
  void read() {
    // A parser handles a single message, so each request gets a new one. buffer_ is kept across
    // requests because it may already hold the first bytes of the next one.
    parser_.emplace();
    parser_->header_limit(64 * 1024);
    parser_->body_limit(64 * 1024 * 1024);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) {
                       // Also the normal end of a kept-alive connection, when the client closes it
                       // between requests.
                       if (ec) {
                         self->drop();
                         return;
                       }
                       self->onRequest();
                     });
  }

  void onRequest() {
    const auto& req = parser_->get();
    RecordedRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    const auto q = r.target.find('?');
    // Without a '?' q is npos and substr(0, q) is the whole target. For "/a?x=1?y" the path is
    // "/a" and the query "x=1?y".
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    for (const auto& field : req)
      r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    r.body = req.body();
    r.connection = id_;
    keep_alive_ = req.keep_alive();

    // The request is recorded and its script entry used up here, before any delay, so a test can
    // see it in requests() while the reply is still waiting.
    reply_ = service_.serve(r);
    if (reply_.delay.count() > 0) {
      timer_.expires_after(reply_.delay);
      timer_.async_wait([self = shared_from_this()](error_code ec) {
        if (!ec) self->act();
      });
    } else {
      act();
    }
  }

  void act() {
    switch (reply_.failure) {
      case Reply::Failure::None:
        respond();
        return;
      case Reply::Failure::Close:
        drop();
        return;
      case Reply::Failure::Reset: {
        error_code ignored;
        // With a linger time of zero, close() discards unsent data and sends RST instead of the
        // usual FIN. The option has to be set before the close.
        stream_.lowest_layer().set_option(asio::socket_base::linger(true, 0), ignored);
        stream_.lowest_layer().close(ignored);
        return;
      }
      case Reply::Failure::PartialBody:
        sendPartial(false);
        return;
      case Reply::Failure::Stall:
        sendPartial(true);
        return;
      case Reply::Failure::Hang:
        timer_.expires_after(reply_.hang_for);
        timer_.async_wait([self = shared_from_this()](error_code ec) {
          if (!ec) self->drop();
        });
        return;
    }
  }

  void setHeaders(http::response<http::string_body>& res) const {
    bool has_type = false;
    for (const auto& h : reply_.headers) {
      // insert() adds a field even if the name is already there, which keeps several Set-Cookie
      // headers; set() would leave only the last.
      res.insert(h.first, h.second);
      has_type = has_type || equalsIgnoreCase(h.first, "Content-Type");
    }
    if (!has_type) res.set(http::field::content_type, "application/json");
  }

  void respond() {
    // The response is a member because async_write only refers to it until the write completes; a
    // local one would be gone by then.
    response_.emplace();
    auto& res = *response_;
    res.version(11);
    res.result(reply_.status);
    setHeaders(res);
    res.body() = reply_.body;
    const bool keep = keep_alive_ && !reply_.close_after;
    res.keep_alive(keep);
    // Computes Content-Length from the body, so it must follow the body assignment. It replaces a
    // Content-Length given among the reply's headers.
    res.prepare_payload();
    http::async_write(stream_, res, [self = shared_from_this(), keep](error_code ec, std::size_t) {
      if (!ec && keep) {
        self->read();
      } else {
        self->drop();
      }
    });
  }

  // The head and the first partial_bytes of the body; then the connection
  // closes, or with `stall` stays silent for hang_for first.
  void sendPartial(bool stall) {
    http::response<http::string_body> res;
    res.version(11);
    res.result(reply_.status);
    setHeaders(res);
    // Announces the full size although less will follow: for a 10-byte body with partial_bytes 4
    // the client is told 10 and gets 4, so it can see that the reply is cut short.
    res.content_length(reply_.body.size());
    // The message is put together as text because Beast's own writer would send the whole body.
    // res only supplies the reason phrase and the header fields. raw_ is a member since the buffer
    // must outlive the asynchronous write.
    raw_ = "HTTP/1.1 " + std::to_string(reply_.status) + " " + std::string(res.reason()) + "\r\n";
    for (const auto& field : res)
      raw_ += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
    raw_ += "\r\n";
    raw_ += reply_.body.substr(0, reply_.partial_bytes);
    asio::async_write(stream_, asio::buffer(raw_),
                      [self = shared_from_this(), stall](error_code ec, std::size_t) {
                        if (ec || !stall) {
                          self->drop();
                          return;
                        }
                        self->timer_.expires_after(self->reply_.hang_for);
                        self->timer_.async_wait([self](error_code) { self->drop(); });
                      });
  }

  // Closes the TCP connection without a TLS close_notify, as a dropped link would.
  void drop() {
    // Errors are ignored because the peer may already have closed the connection.
    error_code ignored;
    stream_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.lowest_layer().close(ignored);
  }

  // Stays valid because sessions are held by handlers of the io context, which is itself a member
  // of this Impl.
  FakeFileService::Impl& service_;
  ssl::stream<tcp::socket> stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  asio::steady_timer timer_;
  std::size_t id_;
  bool keep_alive_ = true;
  // The session's own copy, so clear() does not affect a reply that is already under way.
  Reply reply_;
  std::string raw_;
};

}  // namespace

void FakeFileService::Impl::bind() {
  // Each step runs only if the one before succeeded, so ec holds the first error. The acceptor is
  // closed after a failure because open() needs a closed one on the next attempt. Only an address
  // in use leads to another try; other errors are thrown at once.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const std::string address = candidateAddress();
    error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address_v4(address), kPort);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) {
      host = address;
      return;
    }
    error_code ignored;
    acceptor.close(ignored);
    if (ec != asio::error::address_in_use)
      throw std::runtime_error("fake file service: cannot listen on " + address +
                               ":9440: " + ec.message());
  }
  throw std::runtime_error("fake file service: no free loopback address for port 9440");
}

void FakeFileService::Impl::accept() {
  acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    // Replies go out at once: without it a reply's last segment can wait for
    // the client's delayed acknowledgement.
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    const std::size_t id = connectionAccepted();
    if (options.silent) {
      // Storing the socket keeps the connection open; destroying it here would close it and the
      // client would see an end of stream instead of silence.
      silent_sockets.push_back(std::move(socket));
    } else {
      std::make_shared<Session>(*this, std::move(socket), id)->start();
    }
    // One async_accept takes one connection, so the next is requested here.
    accept();
  });
}

void FakeFileService::Impl::append(const std::string& method, const std::string& path,
                                   Entry entry) {
  std::lock_guard<std::mutex> lock(mutex);
  scripts[{method, path}].push_back(std::move(entry));
}

// Runs on the io thread. Example: an entry with count 2 followed by one with count 1. Requests 1
// and 2 take the first entry from 2 to 0; request 3 drops it and takes the second from 1 to 0;
// request 4 finds only that one left and gets it again.
Reply FakeFileService::Impl::serve(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back(request);
    auto it = scripts.find({request.method, request.target});
    if (it == scripts.end()) it = scripts.find({request.method, request.path});
    if (it == scripts.end())
      return Reply::json(
          404, errorBody("NOT_FOUND", "no script for " + request.method + " " + request.target));
    auto& sequence = it->second;
    while (sequence.size() > 1 && sequence.front().remaining == 0) sequence.pop_front();
    Entry& entry = sequence.front();
    if (entry.remaining > 0) --entry.remaining;
    if (!entry.handler) return entry.reply;
    // The handler is copied so that it can run after the lock is released. It may call requests(),
    // which would deadlock on the held mutex, and a clear() in the meantime may destroy the entry.
    handler = entry.handler;
  }
  try {
    return handler(request);
  } catch (const std::exception& e) {
    // An exception that left the handler would otherwise pass through ioc.run() and end the
    // process.
    return Reply::json(500, errorBody("INTERNAL_ERROR", std::string("handler threw: ") + e.what()));
  }
}

// ---------------------------------------------------------------- facade

FakeFileService::FakeFileService() : FakeFileService(Options{}) {}

FakeFileService::FakeFileService(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  // Must come before the certificate, which is made for the address chosen here. The TLS context
  // is then set up before the first accept, as sessions build their streams from it.
  impl_->bind();
  const CertificateAndKey cert = TestTls::serverCertificate(impl_->host, options.certificate);
  impl_->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
  impl_->tls.use_certificate_chain(asio::buffer(cert.certificate_pem));
  impl_->tls.use_private_key(asio::buffer(cert.private_key_pem), ssl::context::pem);
  // Queued before the thread starts, because run() returns at once when the io context has no
  // work.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

// Stopping the loop and destroying the context drops every connection.
FakeFileService::~FakeFileService() {
  // stop() lets a handler that is running finish, and join() waits for it, so no code uses the
  // Impl when its members are destroyed afterwards.
  impl_->ioc.stop();
  impl_->thread.join();
}

// Needs no lock: the address is written only during construction, before the server thread starts.
const std::string& FakeFileService::host() const { return impl_->host; }

std::string FakeFileService::baseUrl() const {
  return "https://" + impl_->host + ":" + std::to_string(kPort) + kApiPrefix;
}

void FakeFileService::reply(const std::string& method, const std::string& path, Reply reply) {
  // Read before the reply is moved into the entry. The check for 0 is repeated here since count is
  // a public member that can be set without times().
  const unsigned count = reply.count == 0 ? 1 : reply.count;
  impl_->append(method, path, Entry{std::move(reply), nullptr, count});
}

void FakeFileService::reply(const std::string& method, const std::string& path, Handler handler,
                            unsigned count) {
  // An empty handler makes this a fixed entry that serves the default Reply: status 200 with an
  // empty body. The count in a Reply returned by the handler is not used; the parameter decides.
  impl_->append(method, path, Entry{Reply{}, std::move(handler), count == 0 ? 1 : count});
}

std::vector<RecordedRequest> FakeFileService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded;
}

// Compares with the path alone, so a path argument containing a query matches nothing, even if a
// script was registered under that full target.
std::vector<RecordedRequest> FakeFileService::requests(const std::string& method,
                                                       const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<RecordedRequest> matching;
  for (const auto& r : impl_->recorded)
    if (r.method == method && r.path == path) matching.push_back(r);
  return matching;
}

std::size_t FakeFileService::connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

// Open connections stay open. Requests arriving on them later are recorded under their old
// connection number, while connections() counts only those accepted after this call.
void FakeFileService::clear() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.clear();
  impl_->recorded.clear();
  impl_->connections = 0;
}

void FakeFileService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->recorded.clear();
  impl_->connections = 0;
}

}  // namespace pemblor::test
