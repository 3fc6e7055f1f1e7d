/*
 * Runs an HTTPS server on the loopback interface: one accept thread hands each connection to its
 * own thread. That thread performs the TLS handshake and serves requests until the client closes,
 * an error occurs, or the request limit, the idle timeout or stop is reached. Connection records
 * live in connections_ under connectionsMutex_. A finishing thread moves its own std::thread into
 * finished_, and the accept loop or stop joins those later. Each request first checks controls_
 * for a scripted reply, then goes to the route found in the registry.
 */
#include "devserver/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "devserver/accounts.h"
#include "devserver/envelope.h"
#include "devserver/exchange.h"
#include "devserver/logincodes.h"
#include "devserver/registry.h"
#include "devserver/tls.h"

namespace devserver {

namespace {

// A client that stops in the middle of a request for this long loses its connection.
constexpr int kIdleSeconds = 30;
// After the reply, unread input is discarded for at most this long before closing, so the
// client is not reset while it is still sending a body the server did not want.
constexpr int kLingerMillis = 1000;

void setSocketOptions(int fd) {
  // These timeouts make a blocked read or write on the socket give up after kIdleSeconds.
  timeval tv{kIdleSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // A reply's last small piece goes out at once instead of waiting for an acknowledgement.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void discardInput(int fd) {
  char buf[16384];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMillis);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    // Stops at the deadline, when poll sees nothing in the time left, or when read reports end of
    // input or an error.
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0 ||
        ::read(fd, buf, sizeof buf) <= 0) {
      return;
    }
  }
}

void replyToBadHead(TlsStream& tls, const HeadError& error) {
  std::string body = errorBody(error.message);
  tls.writeAll(
      responseHead(error.status, "application/json", static_cast<int64_t>(body.size()), false) +
      body);
}

}  // namespace

Server::Server(Options options)
    : options_(std::move(options)),
      db_(std::make_unique<Database>(options_.dbPath)),
      idleMillis_(options_.idleTimeout.count()) {
  // Each registered family's schema runs when the server is constructed, before start can accept
  // any request.
  for (const Family& family : families()) {
    if (!family.schema.empty()) {
      db_->script(family.schema);
    }
  }
}

Server::~Server() {
  stop();
}

void Server::start() {
  if (running_) {
    return;
  }
  // A client that hangs up mid-reply must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  tls_ = std::make_unique<TlsContext>(options_.certFile, options_.keyFile);
  openListener();
  stopping_ = false;
  controls_.setStopping(false);
  running_ = true;
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Server::openListener() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    throw std::runtime_error(fmt::format("socket: {}", std::strerror(errno)));
  }
  int on = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(options_.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    std::string reason = std::strerror(errno);
    ::close(listenFd_);
    listenFd_ = -1;
    throw std::runtime_error(
        fmt::format("cannot listen on 127.0.0.1:{}: {}", options_.port, reason));
  }
}

void Server::stop() {
  if (!running_) {
    return;
  }
  // Order matters: stopping_ is set before the shutdown wakes accept, so the loop exits, and the
  // listener is closed only after the accept thread has been joined.
  stopping_ = true;
  controls_.setStopping(true);
  ::shutdown(listenFd_, SHUT_RDWR);  // wakes the blocked accept
  acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  {
    std::unique_lock lock(connectionsMutex_);
    for (auto& [id, connection] : connections_) {
      ::shutdown(connection.fd, SHUT_RDWR);
    }
    // Shutting each socket down makes its thread's blocked read fail; wait then releases the lock
    // until finishConnection has removed every record.
    connectionsDone_.wait(lock, [this] { return connections_.empty(); });
  }
  reapFinished();
  running_ = false;
}

void Server::acceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // When out of file descriptors, sleeps briefly instead of spinning; any failed accept,
      // including the one after shutdown, goes back to the stopping_ test.
      if (errno == EMFILE || errno == ENFILE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    reapFinished();
    startConnection(fd);
  }
}

void Server::startConnection(int fd) {
  std::lock_guard lock(connectionsMutex_);
  // A connection accepted while stop is under way is closed at once instead of getting a thread.
  if (stopping_) {
    ::close(fd);
    return;
  }
  uint64_t id = nextConnection_++;
  auto& connection = connections_[id];
  connection.fd = fd;
  // The record is filled before the lock is released, and finishConnection needs that lock, so it
  // always finds its id.
  connection.thread = std::thread([this, id, fd] { serveConnection(id, fd); });
}

void Server::serveConnection(uint64_t id, int fd) {
  setSocketOptions(fd);
  {
    TlsStream tls(*tls_, fd);
    if (tls.handshake()) {
      std::string received;
      for (int served = 1;; ++served) {
        // With a limit of 3, the third request is served with mayKeepOpen false.
        bool mayKeepOpen = served < options_.maxRequestsPerConnection;
        if (!serveRequest(tls, received, id, mayKeepOpen) || stopping_) {
          break;
        }
        // Waits for a next request only when no bytes of one are already buffered; when the idle
        // time passes, any farewell bytes are sent before closing.
        if (received.empty() && !tls.waitReadable(std::chrono::milliseconds(idleMillis_.load()))) {
          if (std::string farewell = controls_.idleFarewell(); !farewell.empty()) {
            tls.writeAll(farewell);
          }
          break;
        }
      }
      tls.shutdown();
    }
  }
  ::shutdown(fd, SHUT_WR);
  // After the TLS shutdown and half-closing the socket, unread client input is drained for up to
  // kLingerMillis.
  discardInput(fd);
  finishConnection(id, fd);
}

void Server::finishConnection(uint64_t id, int fd) {
  std::lock_guard lock(connectionsMutex_);
  ::close(fd);
  auto it = connections_.find(id);
  // A thread cannot join itself, so its std::thread is parked in finished_ for reapFinished;
  // notify_all wakes stop while it waits for an empty map.
  finished_.push_back(std::move(it->second.thread));
  connections_.erase(it);
  connectionsDone_.notify_all();
}

void Server::reapFinished() {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(connectionsMutex_);
    // Swapping under the lock and joining outside it keeps finishing threads from waiting on the
    // mutex during the joins.
    done.swap(finished_);
  }
  for (auto& thread : done) {
    thread.join();
  }
}

bool Server::serveRequest(TlsStream& tls, std::string& received, uint64_t connection,
                          bool mayKeepOpen) {
  size_t headEnd;
  char chunk[8192];
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    // The head must end within kMaxHeadSize bytes; beyond that the client gets 431 and the
    // connection ends.
    if (received.size() > kMaxHeadSize) {
      replyToBadHead(tls, {431, "Request header fields too large"});
      return false;
    }
    long n = tls.read(chunk, sizeof chunk);
    if (n <= 0) {
      return false;
    }
    received.append(chunk, static_cast<size_t>(n));
  }
  auto head = parseHead(std::string_view(received).substr(0, headEnd));
  if (const auto* error = std::get_if<HeadError>(&head)) {
    replyToBadHead(tls, *error);
    return false;
  }
  auto& request = std::get<HttpRequest>(head);
  const size_t bodyStart = headEnd + 4;
  // Only bytes up to the declared content length belong to this body, and any bytes past it stay
  // in received as the start of the next request. For example, 120 bytes after the head with
  // Content-Length 100 leaves 20 in received.
  const size_t buffered = static_cast<size_t>(
      std::min<int64_t>(static_cast<int64_t>(received.size() - bodyStart), request.contentLength));
  std::string body = received.substr(bodyStart, buffered);
  received.erase(0, bodyStart + buffered);
  Exchange ex(tls, std::move(request), std::move(body), controls_, connection, mayKeepOpen);
  try {
    dispatch(ex);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devserver: %s %s failed: %s\n", ex.request().method.c_str(),
                 ex.request().path.c_str(), e.what());
  }
  if (!ex.replied()) {
    replyError(ex, 500, "Internal server error");
  }
  // Continues on this connection only when the exchange kept it open and the TLS stream reports no
  // error.
  return ex.keptOpen() && tls.ok();
}

void Server::dispatch(Exchange& ex) {
  // A scripted reply for the path takes priority over every route.
  if (auto scripted = controls_.takeScriptedReply(ex.request().path)) {
    ex.replyScripted(*scripted);
    return;
  }
  const Route* route = findRoute(ex.request().method, ex.request().path);
  if (!route) {
    replyError(ex, 404, "Not found");
    return;
  }
  Context ctx{*db_, options_, controls_, std::nullopt};
  route->handler(ctx, ex);
}

std::string Server::seedAccount(const std::string& email, const std::string& handle,
                                const std::string& apiKey) {
  // All steps share one transaction. With an empty apiKey a new key is issued and returned;
  // otherwise the given key is added and returned unchanged.
  return db_->transaction([&] {
    int64_t now = controls_.now();
    Account account = ensureAccount(*db_, email, now);
    if (!handle.empty()) {
      setAccountHandle(*db_, account.id, handle);
    }
    if (apiKey.empty()) {
      return issueApiKey(*db_, account.id, now);
    }
    addApiKey(*db_, account.id, apiKey, now);
    return apiKey;
  });
}

void Server::scriptReply(const std::string& key, int status, std::string body,
                         std::string contentType) {
  controls_.scriptReply(key, {status, std::move(body), std::move(contentType)});
}

void Server::scriptCutReply(const std::string& key, int status, std::string body,
                            int64_t declaredLength) {
  ScriptedReply reply{status, std::move(body)};
  reply.declaredLength = declaredLength;
  scriptReply(key, std::move(reply));
}

void Server::scriptReply(const std::string& key, ScriptedReply reply) {
  controls_.scriptReply(key, std::move(reply));
}

void Server::setDelay(const std::string& key, std::chrono::milliseconds delay) {
  controls_.setDelay(key, delay);
}

void Server::setStorageRate(int64_t bytesPerSecond) {
  controls_.setStorageRate(bytesPerSecond);
}

std::vector<RecordedRequest> Server::requests() const {
  return controls_.requests();
}

std::vector<RecordedRequest> Server::actionCalls(const std::string& action) const {
  std::vector<RecordedRequest> calls;
  for (auto& request : controls_.requests()) {
    if (request.action == action) {
      calls.push_back(std::move(request));
    }
  }
  return calls;
}

void Server::clearRequests() {
  controls_.clearRequests();
}

std::optional<std::string> Server::latestCode(const std::string& email) {
  // The email is put in canonical form before the lookup.
  return latestLoginCode(*db_, canonicalEmail(email));
}

void Server::advanceClock(std::chrono::seconds by) {
  controls_.advanceClock(by);
}

void Server::setIdleTimeout(std::chrono::milliseconds timeout) {
  // Each connection reads this when it next waits for a request, so open connections use the new
  // value too.
  idleMillis_ = timeout.count();
}

void Server::setIdleFarewell(std::string bytes) {
  controls_.setIdleFarewell(std::move(bytes));
}

}  // namespace devserver
