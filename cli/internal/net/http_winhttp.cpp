#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/internal/buildinfo.h"
#include "cli/internal/net/bodylength.h"
#include "cli/internal/net/http.h"
#include "cli/internal/net/httpparts.h"
#include "cli/internal/net/revocation.h"
#include "cli/internal/net/servertrust.h"
#include "cli/internal/net/systemproxy.h"
#include "cli/internal/net/tlsprobe.h"
#include "cli/internal/platform/win32.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;
using platform::win32::narrow;
using platform::win32::widen;

constexpr int kMaxRedirects = 10;
// WINHTTP_OPTION_IGNORE_CERT_REVOCATION_OFFLINE (Windows 10 2004 and later; not in every
// SDK's headers): WinHTTP lets a revocation check go when its server cannot be reached.
constexpr DWORD kIgnoreRevocationOffline = 155;
constexpr DWORD kChunk = 64 * 1024;

struct HandleCloser {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string errorText(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                GetModuleHandleW(L"winhttp.dll"), code, 0,
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? narrow(std::wstring_view(text, length)) : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message.empty() ? fmt::format("WinHTTP error {}", code)
                         : fmt::format("WinHTTP error {}: {}", code, message);
}

// The parts of an https URL WinHTTP asks for separately.
struct Target {
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
  std::wstring path;  // with the query
};

std::optional<Target> parseHttps(const std::string& url) {
  std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0) {
    return std::nullopt;
  }
  Target target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) {
    target.path = L"/";
  }
  return target;
}

// Where a redirect's Location points, resolved against the URL that answered.
std::string resolveLocation(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) {
    return location;
  }
  const size_t hostStart = base.find("://") + 3;
  const size_t pathStart = std::min(base.find('/', hostStart), base.size());
  if (location.starts_with("//")) {
    return base.substr(0, hostStart - 2) + location;
  }
  if (location.starts_with("/")) {
    return base.substr(0, pathStart) + location;
  }
  std::string path = base.substr(pathStart, base.find_first_of("?#", pathStart) - pathStart);
  return base.substr(0, pathStart) + path.substr(0, path.rfind('/') + 1) + location;
}

// The certificates this build trusts besides the system's, read once.
const std::vector<std::string>& extraRoots() {
  // Never destroyed: exchanges on abandoned background threads may outlive exit().
  static const auto* roots = new std::vector<std::string>(
      buildinfo::caBundle().empty() ? std::vector<std::string>()
                                    : readPemCertificates(std::string(buildinfo::caBundle())));
  return *roots;
}

// The limits of a request; each blocking step runs under the tightest that applies to it.
enum class Limit {
  None,     // WinHTTP's own defaults
  Total,    // Request::timeout, for the whole exchange
  Connect,  // Request::connectTimeout, until the request has gone out
  Stall,    // Request::stallTimeout, for each step on its own
};

// What one exchange (one request of it, when redirects are followed) keeps.
struct Exchange {
  const Request& req;
  Response resp{};
  std::optional<Clock::time_point> deadline;
  std::optional<Clock::time_point> connectDeadline{};
  std::wstring host{};
  std::string pinned{};  // the certificate judged before sending, when WinHTTP does not judge it
  std::atomic<bool> untrusted{false};
  bool asksRevocation = false;
  bool revocationUnreachable = false;   // a check of this exchange could not be made
  std::atomic<DWORD> secureFailure{0};  // WINHTTP_CALLBACK_STATUS_FLAG_* of a refused chain
  bool sent = false;  // the request has gone out: the connect limit no longer applies
  bool aborted = false;
  std::optional<std::string> cutShort{};  // why the reply's body is not whole
  Limit stepLimit = Limit::None;          // the limit of the step under way
  Limit expired = Limit::None;            // the limit that ended the exchange
};

struct Step {
  Limit limit = Limit::None;
  std::chrono::milliseconds left{0};
};

// The tightest limit on the next blocking step, and the time it leaves.
Step nextStep(const Exchange& ex) {
  const Clock::time_point now = Clock::now();
  Step step;
  auto tighten = [&step](Limit limit, std::chrono::milliseconds left) {
    if (step.limit == Limit::None || left < step.left) {
      step = {limit, left};
    }
  };
  auto until = [now](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - now);
  };
  if (ex.deadline) {
    tighten(Limit::Total, until(*ex.deadline));
  }
  if (ex.connectDeadline && !ex.sent) {
    tighten(Limit::Connect, until(*ex.connectDeadline));
  }
  if (ex.req.stallTimeout.count() > 0) {
    tighten(Limit::Stall, ex.req.stallTimeout);
  }
  return step;
}

// Why an exchange failed: the limit that ran out, or WinHTTP's error.
std::string failureText(const Exchange& ex, DWORD error) {
  switch (ex.expired) {
    case Limit::Total:
      return "the time limit passed";
    case Limit::Connect:
      return fmt::format("no connection within {:g} seconds",
                         static_cast<double>(ex.req.connectTimeout.count()) / 1000);
    case Limit::Stall:
      return stallText(ex.req.stallTimeout);
    case Limit::None:
      break;
  }
  return errorText(error);
}

// A step that failed for lack of time failed on its limit. Windows reports 12002; wine 8 the
// socket's own 10060.
void noteTimeout(Exchange& ex, DWORD error) {
  if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) {
    ex.expired = ex.stepLimit;
  }
}

std::string encoded(PCCERT_CONTEXT certificate) {
  return std::string(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                     certificate->cbCertEncoded);
}

// With the build's extra CA, WinHTTP cannot judge the server itself. A handshake of our own,
// which sends nothing, fetches the server's certificate first; the chain must be one the
// system trusts or one that ends at the extra CA, for this host name. The certificate is then
// pinned for the exchange. The handshake goes through the proxy the request will take; a
// proxy that asks for a login gets none, and its answer is the exchange's, as WinHTTP hands a
// request's caller that answer. What the exchange ends with instead of sending, or nullopt
// when the request may go.
std::optional<Response> judgeServer(Exchange& ex, unsigned short port,
                                    const std::optional<ProxyAddress>& proxy) {
  const Step step = nextStep(ex);
  ex.stepLimit = step.limit;
  std::optional<Clock::time_point> deadline;
  if (step.limit != Limit::None) {
    deadline = Clock::now() + step.left;
  }
  ProbedCertificate server = probeServerCertificate(ex.host, port, proxy, deadline);
  if (server.proxyLogin) {
    return std::move(*server.proxyLogin);
  }
  if (server.certificate == nullptr) {
    if (server.timedOut && step.limit != Limit::None) {
      ex.expired = step.limit;
      return failedResponse(Failure::NoReply, failureText(ex, 0));
    }
    return failedResponse(Failure::NoReply, "no TLS handshake with the server");
  }
  bool trusted = trustedBySystem(server.certificate, ex.host) ||
                 chainsToExtraRoot(server.certificate, ex.host, extraRoots());
  if (trusted) {
    ex.pinned = encoded(server.certificate);
  }
  CertFreeCertificateContext(server.certificate);
  if (!trusted) {
    return failedResponse(Failure::NoReply, "the server's certificate is not trusted");
  }
  return std::nullopt;
}

// Runs on WinHTTP's thread. When the server's chain is refused, keeps why. Once the TLS
// handshake is done and before the request is written: with the build's extra CA, the
// connection must present the certificate judged above, or the request is closed.
void CALLBACK onStatus(HINTERNET request, DWORD_PTR context, DWORD status, void* info, DWORD) {
  if (context == 0) {
    return;
  }
  auto& ex = *reinterpret_cast<Exchange*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && info != nullptr) {
    ex.secureFailure = *static_cast<const DWORD*>(info);
    return;
  }
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || extraRoots().empty()) {
    return;
  }
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  bool same = WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) &&
              server != nullptr && encoded(server) == ex.pinned;
  if (server != nullptr) {
    CertFreeCertificateContext(server);
  }
  if (!same) {
    ex.untrusted = true;
    WinHttpCloseHandle(request);
  }
}

// Before each call that may block, a cancelled request ends, and the time its limit leaves
// becomes every limit WinHTTP has (under wine, closing the handle from another thread does
// not wake a blocked call).
bool limitStep(HINTERNET request, Exchange& ex) {
  if (ex.req.cancelled && ex.req.cancelled()) {
    ex.aborted = true;
    return false;
  }
  const Step step = nextStep(ex);
  ex.stepLimit = step.limit;
  if (step.limit == Limit::None) {
    return true;
  }
  if (step.left.count() <= 0) {
    ex.expired = step.limit;
    return false;
  }
  int ms = static_cast<int>(std::min<long long>(step.left.count(), 0x7fffffff));
  DWORD wait = static_cast<DWORD>(ms);
  return WinHttpSetTimeouts(request, ms, ms, ms, ms) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
}

std::optional<std::wstring> headerBlock(const std::vector<Header>& headers) {
  std::string block;
  for (const Header& h : headers) {
    if (!isSafeHeader(h)) {
      return std::nullopt;
    }
    block += h.name + ": " + h.value + "\r\n";
  }
  return widen(block);
}

std::wstring queryHeader(HINTERNET request, DWORD query) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::vector<Header> replyHeaders(HINTERNET request) {
  return parseHead(narrow(queryHeader(request, WINHTTP_QUERY_RAW_HEADERS_CRLF)));
}

int64_t declaredLength(HINTERNET request) {
  return parseContentLength(narrow(queryHeader(request, WINHTTP_QUERY_CONTENT_LENGTH)));
}

// The body has ended: whole, or cut short of its declared length (wine reports a connection
// closed early as the body's end).
bool bodyEnded(Exchange& ex, int64_t received, int64_t total) {
  ex.cutShort = shortBody(received, total);
  return !ex.cutShort;
}

bool sendBody(HINTERNET request, Exchange& ex) {
  if (!ex.req.source) {
    return true;
  }
  std::string buf(kChunk, '\0');
  for (;;) {
    long n = ex.req.source(buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) > buf.size()) {
      ex.aborted = true;
      return false;
    }
    if (n == 0) {
      return true;
    }
    for (DWORD done = 0; done < static_cast<DWORD>(n);) {
      DWORD written = 0;
      if (!limitStep(request, ex) ||
          !WinHttpWriteData(request, buf.data() + done, static_cast<DWORD>(n) - done, &written)) {
        return false;
      }
      done += written;
    }
  }
}

bool receiveBody(HINTERNET request, Exchange& ex, int64_t total) {
  const bool success = isSuccess(ex.resp.status);
  std::string buf;
  int64_t received = 0;
  for (;;) {
    DWORD available = 0;
    if (!limitStep(request, ex) || !WinHttpQueryDataAvailable(request, &available)) {
      return false;
    }
    if (available == 0) {
      return bodyEnded(ex, received, total);
    }
    buf.resize(std::min(available, kChunk));
    DWORD got = 0;
    if (!limitStep(request, ex) ||
        !WinHttpReadData(request, buf.data(), static_cast<DWORD>(buf.size()), &got)) {
      return false;
    }
    if (got == 0) {
      return bodyEnded(ex, received, total);
    }
    if (success && ex.req.sink) {
      if (!ex.req.sink(buf.data(), got)) {
        ex.aborted = true;
        return false;
      }
    } else if (!keepBody(ex.resp, ex.resp.status, std::string_view(buf.data(), got))) {
      return true;  // the rest is left unread
    }
    received += got;
    if (success && ex.req.progress) {
      ex.req.progress(received, total);
    }
  }
}

class WinHttpTransport final : public Transport {
 public:
  WinHttpTransport() {
    std::wstring agent = widen("task/" + std::string(buildinfo::Version()));
    // The system's proxy settings, as the user configured them.
    session_.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) {
      session_.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    }
  }

  Response send(const Request& req) const override {
    std::optional<Clock::time_point> deadline;
    if (req.timeout.count() > 0) {
      deadline = Clock::now() + req.timeout;
    }
    std::string url = req.url;
    for (int hop = 0;; ++hop) {
      Exchange ex{.req = req, .deadline = deadline};
      std::optional<std::string> location = sendOnce(url, ex);
      if (!location) {
        return std::move(ex.resp);
      }
      if (hop == kMaxRedirects) {
        return failedResponse(Failure::NoReply, "too many redirects");
      }
      url = resolveLocation(url, *location);
    }
  }

 private:
  // One request to `url`; the Location to go to next when it is a redirect to follow.
  std::optional<std::string> sendOnce(const std::string& url, Exchange& ex) const {
    const Request& req = ex.req;
    auto target = parseHttps(url);
    const bool streamed = static_cast<bool>(req.source);
    const int64_t length = streamed ? req.sourceLength : static_cast<int64_t>(req.body.size());
    // WinHTTP counts the total length in 32 bits: a longer body declares its length itself.
    std::vector<Header> sentHeaders = req.headers;
    const std::optional<Header> wideLength = wideContentLength(length);
    if (wideLength) {
      sentHeaders.push_back(*wideLength);
    }
    auto headers = headerBlock(sentHeaders);
    if (!headers) {
      ex.resp = failedResponse(Failure::Prepare, "cannot set up the request");
      return std::nullopt;
    }
    if (!target) {
      ex.resp = failedResponse(Failure::NoReply, "only https URLs are supported: " + url);
      return std::nullopt;
    }
    ex.host = target->host;
    if (req.connectTimeout.count() > 0 && !ex.connectDeadline) {
      ex.connectDeadline = Clock::now() + req.connectTimeout;
    }
    if (!extraRoots().empty()) {
      if (std::optional<Response> instead =
              judgeServer(ex, target->port, systemProxyFor(session_.get(), widen(url), ex.host))) {
        ex.resp = std::move(*instead);
        return std::nullopt;
      }
    }
    Handle connection(
        session_ ? WinHttpConnect(session_.get(), target->host.c_str(), target->port, 0) : nullptr);
    std::wstring method = widen(req.method);
    Handle request(connection
                       ? WinHttpOpenRequest(connection.get(), method.c_str(), target->path.c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                       : nullptr);
    ex.asksRevocation = asksRevocation(buildinfo::checksRevocation(), !extraRoots().empty(),
                                       ex.revocationUnreachable);
    if (!request || !prepare(request.get(), ex.asksRevocation)) {
      ex.resp = failedResponse(Failure::Prepare, "cannot set up the request for " + req.method);
      return std::nullopt;
    }
    void* optional =
        streamed || req.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(req.body.data());
    DWORD optionalLength = streamed ? 0 : static_cast<DWORD>(req.body.size());
    const DWORD total = wideLength ? WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH
                                   : static_cast<DWORD>(std::max<int64_t>(length, 0));
    bool sent =
        limitStep(request.get(), ex) &&
        WinHttpSendRequest(request.get(), headers->c_str(), static_cast<DWORD>(-1L), optional,
                           optionalLength, total, reinterpret_cast<DWORD_PTR>(&ex));
    if (ex.untrusted) {
      // Closed by the callback: it must not be closed twice.
      (void)request.release();
      ex.resp = failedResponse(Failure::NoReply, "the server's certificate is not trusted");
      return std::nullopt;
    }
    ex.sent = sent;
    sent = sent && sendBody(request.get(), ex) && limitStep(request.get(), ex) &&
           WinHttpReceiveResponse(request.get(), nullptr);
    if (!sent) {
      DWORD error = GetLastError();
      if (!ex.sent && ex.asksRevocation && revocationUnreachable(error, ex.secureFailure)) {
        // Nothing went out: the same request again, without the check.
        ex.revocationUnreachable = true;
        ex.secureFailure = 0;
        request.reset();
        connection.reset();
        return sendOnce(url, ex);
      }
      noteTimeout(ex, error);
      ex.resp =
          failedResponse(ex.aborted ? Failure::Aborted : Failure::NoReply, failureText(ex, error));
      return std::nullopt;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    ex.resp.status = static_cast<int>(status);
    if (req.method == "GET" && isFollowedRedirect(ex.resp.status)) {
      std::wstring location = queryHeader(request.get(), WINHTTP_QUERY_LOCATION);
      if (!location.empty()) {
        return narrow(location);
      }
    }
    ex.resp.headers = replyHeaders(request.get());
    if (!receiveBody(request.get(), ex, declaredLength(request.get()))) {
      DWORD error = GetLastError();
      noteTimeout(ex, error);
      ex.resp.failure = ex.aborted ? Failure::Aborted : Failure::ReadBody;
      ex.resp.errorText = ex.cutShort ? *ex.cutShort : failureText(ex, error);
    }
    return std::nullopt;
  }

  // Redirects are followed here, not by WinHTTP, so each hop is checked like the first; the
  // build's extra CA needs WinHTTP to let an unknown root through to the check above. A
  // revocation check that WinHTTP cannot make is let go by WinHTTP itself where the system
  // offers that, and by sending again without the check elsewhere.
  static bool prepare(HINTERNET request, bool checkRevocation) {
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable)) {
      return false;
    }
    if (checkRevocation) {
      DWORD enable = WINHTTP_ENABLE_SSL_REVOCATION;
      BOOL softFail = TRUE;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_ENABLE_FEATURE, &enable, sizeof enable)) {
        return false;
      }
      WinHttpSetOption(request, kIgnoreRevocationOffline, &softFail, sizeof softFail);
      return WinHttpSetStatusCallback(request, onStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0) !=
             WINHTTP_INVALID_STATUS_CALLBACK;
    }
    if (extraRoots().empty()) {
      return true;
    }
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    return WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags) &&
           WinHttpSetStatusCallback(request, onStatus, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0) !=
               WINHTTP_INVALID_STATUS_CALLBACK;
  }

  Handle session_;
};

}  // namespace

std::shared_ptr<const Transport> defaultTransport() {
  // Never torn down at exit: a background exchange the board abandoned may still be running
  // while the process ends.
  static const auto* transport =
      new std::shared_ptr<const Transport>(std::make_shared<const WinHttpTransport>());
  return *transport;
}

}  // namespace net
