#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The HTTPS transport: the one place that talks to the network. TLS peer and host
// verification are always on (system store plus the build's extra CA file, if any).
//
// A transport is shared by every exchange of the process, from any thread. It keeps
// connections open between exchanges and reuses them (and TLS sessions) for later exchanges
// with the same host, but never one on which the server has said anything since its last
// reply: that would be taken for the answer to the next request. A request whose bytes may have
// reached the server, even in part, is never sent again: only an exchange whose request never
// went out on a reused connection that the server had closed, or had sent something on, is
// retried, once, on a new connection.
namespace net {

struct Header {
  std::string name;
  std::string value;
};

// Where a request body comes from when it is streamed: fills up to `size` bytes into `buf`
// and returns how many (0 at the end); returns -1 to abort the exchange.
using BodySource = std::function<long(char* buf, size_t size)>;
// Where the body of a 2xx reply goes when it is streamed: returns false to abort the exchange.
// Bodies of other replies (error pages) are kept in Response::body instead, up to a limit.
using BodySink = std::function<bool(const char* data, size_t size)>;
// Progress of a download (a 2xx reply's body): bytes received so far and the declared total
// (-1 when unknown).
using Progress = std::function<void(int64_t received, int64_t total)>;

struct Request {
  std::string method = "POST";  // POST, PUT or GET
  std::string url;
  std::vector<Header> headers;
  std::string body;   // used when `source` is empty
  BodySource source;  // streamed body; its length is `sourceLength`
  int64_t sourceLength = -1;
  BodySink sink;  // streamed reply body; otherwise it is kept in Response::body
  Progress progress;
  // Polled while the exchange runs (after each piece, and about once a second while nothing
  // moves, where the platform allows): true ends it with Aborted.
  std::function<bool()> cancelled;
  std::chrono::milliseconds timeout{30000};  // total limit for the whole exchange; 0 = none
  // Limit for making the connection (TCP connect and TLS handshake); 0 = only `timeout` bounds
  // it. Fails with NoReply.
  std::chrono::milliseconds connectTimeout{0};
  // The exchange fails once no byte has been sent or received for this long (counted from its
  // start); 0 = no such limit. Fails with NoReply before the reply's head has arrived,
  // ReadBody after it.
  std::chrono::milliseconds stallTimeout{0};
};

enum class Failure {
  None,
  Prepare,   // the request could not be built
  NoReply,   // no reply arrived: connection, TLS, or time limit before the status line
  ReadBody,  // the status arrived but the body could not be read (time limit included)
  Aborted,   // the source or sink asked to stop, or the request was cancelled
};

struct Response {
  Failure failure = Failure::None;
  int status = 0;
  // The body when it is not streamed, kept in memory up to a limit: a reply that is not a
  // success keeps only its beginning, enough to quote it; a success beyond any sane reply
  // keeps its beginning too and is marked `cut`.
  std::string body;
  bool cut = false;  // the body went on beyond what is kept; the rest was not read
  std::vector<Header> headers;
  std::string errorText;  // the transport's own description of a failure, for diagnostics
};

// Only https is spoken. GET follows redirects (to https only); POST and PUT never do, so the
// headers they carry (the API key among them) reach no host but the one addressed.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual Response send(const Request& req) const = 0;
};

// The platform transport. Shareable across threads. Its libraries are loaded when the first
// exchange is made, so a command that never reaches the network does not pay for them.
std::shared_ptr<const Transport> defaultTransport();

}  // namespace net
