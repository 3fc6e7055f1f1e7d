#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/buildinfo.h"
#include "cli/internal/net/curllib.h"
#include "cli/internal/net/handlesockets.h"
#include "cli/internal/net/http.h"
#include "cli/internal/net/httpparts.h"
#include "cli/internal/net/truststore.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// Idle handles kept for later exchanges, each with the connections it holds open.
constexpr size_t kMaxIdleHandles = 16;

// The loaded library; called only once loadCurl has succeeded.
const CurlLib& lib() {
  std::string ignored;
  return *loadCurl(&ignored);
}

struct ListDeleter {
  void operator()(curl_slist* list) const { lib().slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// A libcurl handle kept between exchanges, with the sockets of its connections.
struct Handle {
  CURL* easy = nullptr;
  HandleSockets sockets;
};

// What one exchange keeps while libcurl drives it.
struct Exchange {
  const Request& req;
  CURL* easy;
  HandleSockets& sockets;
  const uint64_t openedBefore = sockets.opened();
  Response resp{};
  int status = 0;
  bool headersDone = false;  // the final reply's status line and headers have all arrived
  bool aborted = false;      // the source or the sink asked to stop
  bool stalled = false;      // nothing moved for req.stallTimeout
  bool unsolicited = false;  // a kept connection had bytes waiting before the request went out
  size_t bodySent = 0;       // position in req.body when it is not streamed
  int64_t received = 0;
  curl_off_t moved = 0;  // bytes sent and received so far, as libcurl counts them
  Clock::time_point lastMoved = Clock::now();
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool hasHeader(const std::vector<Header>& headers, const char* name) {
  for (const Header& h : headers) {
    if (equalsIgnoringCase(h.name, name)) {
      return true;
    }
  }
  return false;
}

// A redirect that libcurl is about to follow is not the reply.
bool isFollowedRedirect(const Exchange& ex) {
  return ex.req.method == "GET" && ex.status >= 300 && ex.status < 400 &&
         hasHeader(ex.resp.headers, "Location");
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  std::string_view line = trimHeaderLine(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    ex.status = parseStatusLine(line);
    ex.resp.headers.clear();
    ex.headersDone = false;
  } else if (line.empty()) {
    // 1xx replies are interim; the real one follows.
    ex.headersDone = ex.status >= 200 && !isFollowedRedirect(ex);
  } else if (std::optional<Header> header = parseHeaderLine(line)) {
    ex.resp.headers.push_back(std::move(*header));
  }
  return size * count;
}

void reportProgress(Exchange& ex, size_t len) {
  ex.received += static_cast<int64_t>(len);
  curl_off_t total = -1;
  if (lib().easy_getinfo(ex.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) != CURLE_OK) {
    total = -1;
  }
  ex.req.progress(ex.received, static_cast<int64_t>(total));
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t len = size * count;
  const bool success = isSuccess(ex.status);
  if (success && ex.req.sink) {
    if (!ex.req.sink(data, len)) {
      ex.aborted = true;
      return 0;
    }
  } else if (!keepBody(ex.resp, ex.status, std::string_view(data, len))) {
    return 0;  // the rest is left unread; the connection goes with it
  }
  if (success && ex.req.progress) {
    reportProgress(ex, len);
  }
  return len;
}

size_t onSend(char* buf, size_t size, size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const size_t room = size * count;
  if (ex.req.source) {
    long n = ex.req.source(buf, room);
    if (n < 0 || static_cast<size_t>(n) > room) {
      ex.aborted = true;
      return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(n);
  }
  const size_t n = std::min(room, ex.req.body.size() - ex.bodySent);
  ex.req.body.copy(buf, n, ex.bodySent);
  ex.bodySent += n;
  return n;
}

// A body that has gone out, even in part, is never sent again: the server may have acted on
// it. libcurl asks to rewind only to resend such a body on a new connection.
int refuseRewind(void*, curl_off_t, int) {
  return CURL_SEEKFUNC_CANTSEEK;
}

// Called after each piece and about once a second: ends a cancelled exchange, and one where
// nothing moved for the stall limit.
int watchStall(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto& ex = *static_cast<Exchange*>(user);
  if (ex.req.cancelled && ex.req.cancelled()) {
    ex.aborted = true;
    return 1;
  }
  if (ex.req.stallTimeout.count() <= 0) {
    return 0;
  }
  const Clock::time_point now = Clock::now();
  if (dlnow + ulnow != ex.moved) {
    ex.moved = dlnow + ulnow;
    ex.lastMoved = now;
    return 0;
  }
  ex.stalled = now - ex.lastMoved >= ex.req.stallTimeout;
  return ex.stalled ? 1 : 0;
}

// Right before a request goes out on a kept connection, nothing may wait on it: it would be
// read as the reply. The request is then not sent, and the exchange starts over without the
// connections kept so far.
int checkKeptConnection(void* user, char*, char*, int, int) {
  auto& ex = *static_cast<Exchange*>(user);
  const bool kept = ex.sockets.opened() == ex.openedBefore;
  ex.unsolicited = kept && ex.sockets.anyWaiting();
  return ex.unsolicited ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// Sockets are the handle's own, so the pool can look at them; a libcurl without the check
// before sending still has the one made when the handle is taken from the pool.
bool setSockets(CURL* easy, Exchange& ex) {
  auto set = lib().easy_setopt;
  bool ok = set(easy, CURLOPT_OPENSOCKETFUNCTION, HandleSockets::open) == CURLE_OK &&
            set(easy, CURLOPT_OPENSOCKETDATA, &ex.sockets) == CURLE_OK &&
            set(easy, CURLOPT_CLOSESOCKETFUNCTION, HandleSockets::close) == CURLE_OK &&
            set(easy, CURLOPT_CLOSESOCKETDATA, &ex.sockets) == CURLE_OK;
  if (ok && set(easy, CURLOPT_PREREQFUNCTION, checkKeptConnection) == CURLE_OK) {
    ok = set(easy, CURLOPT_PREREQDATA, &ex) == CURLE_OK;
  }
  return ok;
}

// Every new connection verifies its server against the process's one trust store.
CURLcode useTrustStore(CURL*, void* sslctx, void*) {
  std::string error;
  X509_STORE* store = trustStore(lib(), &error);
  if (store == nullptr) {
    return CURLE_SSL_CACERT_BADFILE;
  }
  lib().SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslctx), store);
  return CURLE_OK;
}

HeaderList buildHeaders(const Request& req) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = lib().slist_append(list, line.c_str());
    if (grown == nullptr) {
      lib().slist_free_all(list);
      list = nullptr;
      return false;
    }
    list = grown;
    return true;
  };
  for (const Header& h : req.headers) {
    if (!isSafeHeader(h) || !add(h.name + ": " + h.value)) {
      lib().slist_free_all(list);
      return nullptr;
    }
  }
  // No "Expect: 100-continue" round trip, and no form content type the caller did not ask for.
  if (!add("Expect:") || (!hasHeader(req.headers, "Content-Type") && !add("Content-Type:"))) {
    return nullptr;
  }
  return HeaderList(list);
}

bool setMethod(CURL* easy, const Request& req) {
  const curl_off_t length =
      req.source ? req.sourceLength : static_cast<curl_off_t>(req.body.size());
  auto set = lib().easy_setopt;
  if (req.method == "GET") {
    return set(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           set(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           set(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
           set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  }
  if (req.method == "POST") {
    return set(easy, CURLOPT_POST, 1L) == CURLE_OK &&
           set(easy, CURLOPT_POSTFIELDSIZE_LARGE, length) == CURLE_OK;
  }
  if (req.method == "PUT") {
    return set(easy, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
           set(easy, CURLOPT_INFILESIZE_LARGE, length) == CURLE_OK;
  }
  return false;
}

bool setLimits(CURL* easy, Exchange& ex) {
  const Request& req = ex.req;
  auto set = lib().easy_setopt;
  bool ok = set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count())) == CURLE_OK &&
            set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeout.count())) ==
                CURLE_OK;
  if (ok && (req.stallTimeout.count() > 0 || req.cancelled)) {
    ok = set(easy, CURLOPT_XFERINFOFUNCTION, watchStall) == CURLE_OK &&
         set(easy, CURLOPT_XFERINFODATA, &ex) == CURLE_OK &&
         set(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  }
  return ok;
}

// Peer and host are always verified, against the process's trust store alone.
bool setTrust(CURL* easy) {
  auto set = lib().easy_setopt;
  // Refused by a libcurl not built on OpenSSL: then the exchange is not attempted at all
  // rather than made without the trust this build is meant to have.
  bool ok = set(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            set(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            set(easy, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
            set(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
            set(easy, CURLOPT_SSL_CTX_FUNCTION, useTrustStore) == CURLE_OK;
  // libcurl's own cache of CA files has nothing to hold; older versions lack the option.
  set(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  return ok;
}

bool configure(CURL* easy, Exchange& ex, curl_slist* headers, char* errorBuffer, CURLSH* share) {
  static const std::string& userAgent =
      *new std::string("task/" + std::string(buildinfo::Version()));
  const Request& req = ex.req;
  auto set = lib().easy_setopt;
  return set(easy, CURLOPT_URL, req.url.c_str()) == CURLE_OK &&
         set(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
         // Signals are no way to time out from several threads at once.
         set(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         set(easy, CURLOPT_SHARE, share) == CURLE_OK &&
         set(easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK &&
         set(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
         set(easy, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
         set(easy, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK &&
         set(easy, CURLOPT_HEADERDATA, &ex) == CURLE_OK &&
         set(easy, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK &&
         set(easy, CURLOPT_WRITEDATA, &ex) == CURLE_OK &&
         set(easy, CURLOPT_READFUNCTION, onSend) == CURLE_OK &&
         set(easy, CURLOPT_READDATA, &ex) == CURLE_OK &&
         set(easy, CURLOPT_SEEKFUNCTION, refuseRewind) == CURLE_OK && setLimits(easy, ex) &&
         setSockets(easy, ex) && setTrust(easy) && setMethod(easy, req);
}

// TLS sessions and resolved names, shared by every handle of the process. Connections stay
// with the handle that made them: libcurl does not support sharing those across threads.
class Share {
 public:
  Share() : share_(lib().share_init()) {
    auto set = lib().share_setopt;
    if (share_ == nullptr || set(share_, CURLSHOPT_LOCKFUNC, lock) != CURLSHE_OK ||
        set(share_, CURLSHOPT_UNLOCKFUNC, unlock) != CURLSHE_OK ||
        set(share_, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
        set(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK ||
        set(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
      share_ = nullptr;  // exchanges then work without sharing
    }
  }
  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_[data % CURL_LOCK_DATA_LAST].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_[data % CURL_LOCK_DATA_LAST].unlock();
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// Easy handles between exchanges. A handle keeps its connections open, so the next exchange
// with the same host finds one ready; the most recently used handle is handed out first. A
// handle with bytes waiting on any of its connections is not handed out again: they belong to
// no request of ours.
class HandlePool {
 public:
  // nullptr when no handle can be made.
  Handle* take() {
    for (;;) {
      std::unique_ptr<Handle> handle;
      {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) {
          break;
        }
        handle = std::move(idle_.back());
        idle_.pop_back();
      }
      if (!handle->sockets.anyWaiting()) {
        lib().easy_reset(handle->easy);  // options only: its connections and caches stay
        return handle.release();
      }
      discard(handle.release());
    }
    return fresh();
  }

  // A handle without connections.
  static Handle* fresh() {
    auto handle = std::make_unique<Handle>();
    handle->easy = lib().easy_init();
    return handle->easy != nullptr ? handle.release() : nullptr;
  }

  void give(Handle* handle) {
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kMaxIdleHandles) {
        idle_.emplace_back(handle);
        return;
      }
    }
    discard(handle);
  }

  // Closes the handle's connections, through its sockets' callbacks, before they go.
  static void discard(Handle* handle) {
    lib().easy_cleanup(handle->easy);
    delete handle;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Handle>> idle_;
};

Failure failureOf(const Exchange& ex) {
  if (ex.aborted) {
    return Failure::Aborted;
  }
  return ex.headersDone ? Failure::ReadBody : Failure::NoReply;
}

class CurlTransport final : public Transport {
 public:
  Response send(const Request& req) const override {
    std::string loadError;
    if (loadCurl(&loadError) == nullptr) {
      return failedResponse(Failure::Prepare, loadError);
    }
    State& state = this->state();
    HeaderList headers = buildHeaders(req);
    Handle* handle = headers ? state.handles.take() : nullptr;
    if (handle == nullptr) {
      return failedResponse(Failure::Prepare, "cannot set up the request");
    }
    std::optional<Response> resp = exchange(*handle, req, headers.get(), state.share.get());
    if (!resp) {
      // The request never went out: it goes on a new connection, once.
      HandlePool::discard(handle);
      handle = HandlePool::fresh();
      if (handle == nullptr) {
        return failedResponse(Failure::Prepare, "cannot set up the request");
      }
      resp = exchange(*handle, req, headers.get(), state.share.get());
    }
    state.handles.give(handle);
    return resp ? std::move(*resp)
                : failedResponse(Failure::NoReply, "the connection had bytes no request asked for");
  }

 private:
  struct State {
    Share share;
    HandlePool handles;
  };

  // Made at the first exchange, once the library is loaded. Never destroyed: an exchange the
  // board abandoned may still be running while the process ends.
  static State& state() {
    static State& made = *new State();
    return made;
  }

  // The exchange on `handle`; nullopt when a kept connection turned out unfit before the
  // request went out.
  static std::optional<Response> exchange(Handle& handle, const Request& req, curl_slist* headers,
                                          CURLSH* share) {
    Exchange ex{req, handle.easy, handle.sockets};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (!configure(handle.easy, ex, headers, errorBuffer, share)) {
      return failedResponse(Failure::Prepare, "cannot set up the request for " + req.method);
    }
    Response resp = perform(ex, errorBuffer);
    if (ex.unsolicited) {
      return std::nullopt;
    }
    return resp;
  }

  static Response perform(Exchange& ex, const char* errorBuffer) {
    CURLcode rc = lib().easy_perform(ex.easy);
    // A body cut at its limit has all the reply gives its reader.
    if (rc != CURLE_OK && !ex.resp.cut) {
      ex.resp.failure = failureOf(ex);
      ex.resp.errorText = ex.stalled               ? stallText(ex.req.stallTimeout)
                          : errorBuffer[0] != '\0' ? errorBuffer
                                                   : lib().easy_strerror(rc);
    }
    if (!ex.headersDone) {
      // What arrived belongs to no reply: an interim or redirect answer, or half a header.
      ex.resp.headers.clear();
      ex.status = 0;
    }
    ex.resp.status = ex.status;
    return std::move(ex.resp);
  }
};

}  // namespace

std::shared_ptr<const Transport> defaultTransport() {
  // Not torn down at exit: a background exchange the board abandoned may still be running
  // while the process ends.
  static const auto* transport =
      new std::shared_ptr<const Transport>(std::make_shared<const CurlTransport>());
  return *transport;
}

}  // namespace net
