#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "cli/internal/buildinfo.h"
#include "cli/internal/net/http.h"

namespace net {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What one exchange keeps while libcurl drives it.
struct Exchange {
  const Request& req;
  CURL* easy;
  Response resp;
  int status = 0;
  bool headersDone = false;  // the final reply's status line and headers have all arrived
  bool aborted = false;      // the source or the sink asked to stop
  size_t bodySent = 0;       // position in req.body when it is not streamed
  int64_t received = 0;
};

bool isSuccess(int status) {
  return status >= 200 && status < 300;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

int statusOf(std::string_view statusLine) {
  size_t space = statusLine.find(' ');
  int code = 0;
  for (size_t i = space + 1; space != std::string_view::npos && i < statusLine.size(); ++i) {
    char c = statusLine[i];
    if (c < '0' || c > '9') {
      break;
    }
    code = code * 10 + (c - '0');
  }
  return code;
}

bool hasHeader(const std::vector<Header>& headers, const char* name) {
  for (const Header& h : headers) {
    if (curl_strequal(h.name.c_str(), name)) {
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
  std::string_view line = trim(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    ex.status = statusOf(line);
    ex.resp.headers.clear();
    ex.headersDone = false;
  } else if (line.empty()) {
    // 1xx replies are interim; the real one follows.
    ex.headersDone = ex.status >= 200 && !isFollowedRedirect(ex);
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    ex.resp.headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  return size * count;
}

void reportProgress(Exchange& ex, size_t len) {
  ex.received += static_cast<int64_t>(len);
  curl_off_t total = -1;
  if (curl_easy_getinfo(ex.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) != CURLE_OK) {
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
  } else {
    ex.resp.body.append(data, len);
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

// Adds the build's extra CA file to the store libcurl has already filled from the system, so
// both are trusted.
CURLcode addExtraCA(CURL*, void* sslctx, void* path) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
  if (store == nullptr || X509_STORE_load_file(store, static_cast<const char*>(path)) != 1) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

const std::string& extraCAFile() {
  // Never destroyed: exchanges on abandoned background threads may outlive exit().
  static const std::string& path = *new std::string(buildinfo::CABundle());
  return path;
}

HeaderList buildHeaders(const Request& req) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      list = nullptr;
      return false;
    }
    list = grown;
    return true;
  };
  for (const Header& h : req.headers) {
    // A line break would let a value (a content type from a reply, say) add headers of its own.
    if (h.name.find_first_of("\r\n") != std::string::npos ||
        h.value.find_first_of("\r\n") != std::string::npos || !add(h.name + ": " + h.value)) {
      curl_slist_free_all(list);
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
  if (req.method == "GET") {
    return curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  }
  if (req.method == "POST") {
    return curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, length) == CURLE_OK;
  }
  if (req.method == "PUT") {
    return curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, length) == CURLE_OK;
  }
  return false;
}

bool configure(CURL* easy, Exchange& ex, curl_slist* headers, char* errorBuffer) {
  static const std::string& userAgent =
      *new std::string("task/" + std::string(buildinfo::Version()));
  const Request& req = ex.req;
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            // Signals are no way to time out from several threads at once.
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count())) ==
                CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, onSend) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_READDATA, &ex) == CURLE_OK && setMethod(easy, req);
  if (ok && !extraCAFile().empty()) {
    // Refused when libcurl is not built on OpenSSL: then the exchange is not attempted at all
    // rather than made without the CA this build is meant to trust.
    ok = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addExtraCA) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, extraCAFile().c_str()) == CURLE_OK;
  }
  return ok;
}

Response failed(Failure failure, std::string text) {
  Response r;
  r.failure = failure;
  r.errorText = std::move(text);
  return r;
}

class CurlTransport final : public Transport {
 public:
  Response send(const Request& req) const override {
    EasyHandle easy(curl_easy_init());
    HeaderList headers = buildHeaders(req);
    if (!easy || !headers) {
      return failed(Failure::Prepare, "cannot set up the request");
    }
    Exchange ex{req, easy.get(), {}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (!configure(easy.get(), ex, headers.get(), errorBuffer)) {
      return failed(Failure::Prepare, "cannot set up the request for " + req.method);
    }
    CURLcode rc = curl_easy_perform(easy.get());
    if (rc != CURLE_OK) {
      Failure kind = ex.aborted       ? Failure::Aborted
                     : ex.headersDone ? Failure::ReadBody
                                      : Failure::NoReply;
      ex.resp.failure = kind;
      ex.resp.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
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
  // Neither the transport nor OpenSSL's global state is torn down at exit: a background
  // exchange the board abandoned may still be running while the process ends.
  static const auto* transport = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return new std::shared_ptr<const Transport>(std::make_shared<const CurlTransport>());
  }();
  return *transport;
}

}  // namespace net
