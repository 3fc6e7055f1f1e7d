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
#include "cli/internal/net/http.h"
#include "cli/internal/net/servertrust.h"
#include "cli/internal/net/tlsprobe.h"
#include "cli/internal/platform/win32.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;
using platform::win32::narrow;
using platform::win32::widen;

constexpr int kMaxRedirects = 10;
constexpr DWORD kChunk = 64 * 1024;

struct HandleCloser {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool isSuccess(int status) {
  return status >= 200 && status < 300;
}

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
      buildinfo::CABundle().empty() ? std::vector<std::string>()
                                    : readPemCertificates(std::string(buildinfo::CABundle())));
  return *roots;
}

// What one exchange (one request of it, when redirects are followed) keeps.
struct Exchange {
  const Request& req;
  Response resp;
  std::optional<Clock::time_point> deadline;
  std::wstring host;
  std::string pinned;  // the certificate judged before sending, when WinHTTP does not judge it
  std::atomic<bool> untrusted{false};
  bool headersDone = false;
  bool aborted = false;
  bool timedOut = false;
};

std::string encoded(PCCERT_CONTEXT certificate) {
  return std::string(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                     certificate->cbCertEncoded);
}

// With the build's extra CA, WinHTTP cannot judge the server itself. A handshake of our own,
// which sends nothing, fetches the server's certificate first; the chain must be one the
// system trusts or one that ends at the extra CA, for this host name. The certificate is then
// pinned for the exchange. False when nothing may be sent.
bool judgeServer(Exchange& ex, unsigned short port) {
  PCCERT_CONTEXT server = probeServerCertificate(ex.host, port, ex.deadline);
  if (server == nullptr) {
    return false;
  }
  bool trusted =
      trustedBySystem(server, ex.host) || chainsToExtraRoot(server, ex.host, extraRoots());
  if (trusted) {
    ex.pinned = encoded(server);
  }
  CertFreeCertificateContext(server);
  return trusted;
}

// Runs on WinHTTP's thread once its TLS handshake is done and before the request is written:
// the connection must present the certificate judged above, or the request is closed.
void CALLBACK onStatus(HINTERNET request, DWORD_PTR context, DWORD status, void*, DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) {
    return;
  }
  auto& ex = *reinterpret_cast<Exchange*>(context);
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

// Before each call that may block, the time left becomes every limit WinHTTP has.
bool limitToDeadline(HINTERNET request, Exchange& ex) {
  if (!ex.deadline) {
    return true;
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*ex.deadline - Clock::now());
  if (left.count() <= 0) {
    ex.timedOut = true;
    return false;
  }
  int ms = static_cast<int>(std::min<long long>(left.count(), 0x7fffffff));
  DWORD wait = static_cast<DWORD>(ms);
  return WinHttpSetTimeouts(request, ms, ms, ms, ms) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
}

std::optional<std::wstring> headerBlock(const Request& req) {
  std::string block;
  for (const Header& h : req.headers) {
    // A line break would let a value (a content type from a reply, say) add headers of its own.
    if (h.name.find_first_of("\r\n") != std::string::npos ||
        h.value.find_first_of("\r\n") != std::string::npos) {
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
    return L"";
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return L"";
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<Header> replyHeaders(HINTERNET request) {
  std::vector<Header> headers;
  std::string raw = narrow(queryHeader(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
  std::string_view rest = raw;
  bool statusLine = true;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (statusLine) {
      statusLine = false;
      continue;
    }
    if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      headers.push_back(
          {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }
  }
  return headers;
}

int64_t declaredLength(HINTERNET request) {
  std::wstring text = queryHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) {
    return -1;
  }
  int64_t length = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') {
      return -1;
    }
    length = length * 10 + (c - L'0');
  }
  return length;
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
      if (!limitToDeadline(request, ex) ||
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
    if (!limitToDeadline(request, ex) || !WinHttpQueryDataAvailable(request, &available)) {
      return false;
    }
    if (available == 0) {
      return true;
    }
    buf.resize(std::min(available, kChunk));
    DWORD got = 0;
    if (!limitToDeadline(request, ex) ||
        !WinHttpReadData(request, buf.data(), static_cast<DWORD>(buf.size()), &got)) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (success && ex.req.sink) {
      if (!ex.req.sink(buf.data(), got)) {
        ex.aborted = true;
        return false;
      }
    } else {
      ex.resp.body.append(buf.data(), got);
    }
    received += got;
    if (success && ex.req.progress) {
      ex.req.progress(received, total);
    }
  }
}

Response failed(Failure failure, std::string text) {
  Response r;
  r.failure = failure;
  r.errorText = std::move(text);
  return r;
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
      Exchange ex{req, {}, deadline, {}};
      std::optional<std::string> location = sendOnce(url, ex);
      if (!location) {
        return std::move(ex.resp);
      }
      if (hop == kMaxRedirects) {
        return failed(Failure::NoReply, "too many redirects");
      }
      url = resolveLocation(url, *location);
    }
  }

 private:
  // One request to `url`; the Location to go to next when it is a redirect to follow.
  std::optional<std::string> sendOnce(const std::string& url, Exchange& ex) const {
    const Request& req = ex.req;
    auto target = parseHttps(url);
    auto headers = headerBlock(req);
    if (!headers) {
      ex.resp = failed(Failure::Prepare, "cannot set up the request");
      return std::nullopt;
    }
    if (!target) {
      ex.resp = failed(Failure::NoReply, "only https URLs are supported: " + url);
      return std::nullopt;
    }
    ex.host = target->host;
    if (!extraRoots().empty() && !judgeServer(ex, target->port)) {
      ex.resp = failed(Failure::NoReply, "the server's certificate is not trusted");
      return std::nullopt;
    }
    Handle connection(
        session_ ? WinHttpConnect(session_.get(), target->host.c_str(), target->port, 0) : nullptr);
    std::wstring method = widen(req.method);
    Handle request(connection
                       ? WinHttpOpenRequest(connection.get(), method.c_str(), target->path.c_str(),
                                            nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                       : nullptr);
    if (!request || !prepare(request.get())) {
      ex.resp = failed(Failure::Prepare, "cannot set up the request for " + req.method);
      return std::nullopt;
    }
    const bool streamed = static_cast<bool>(req.source);
    const int64_t length = streamed ? req.sourceLength : static_cast<int64_t>(req.body.size());
    void* optional =
        streamed || req.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(req.body.data());
    DWORD optionalLength = streamed ? 0 : static_cast<DWORD>(req.body.size());
    bool sent =
        limitToDeadline(request.get(), ex) &&
        WinHttpSendRequest(request.get(), headers->c_str(), static_cast<DWORD>(-1L), optional,
                           optionalLength, static_cast<DWORD>(std::max<int64_t>(length, 0)),
                           reinterpret_cast<DWORD_PTR>(&ex));
    if (ex.untrusted) {
      // Closed by the callback: it must not be closed twice.
      (void)request.release();
      ex.resp = failed(Failure::NoReply, "the server's certificate is not trusted");
      return std::nullopt;
    }
    sent = sent && sendBody(request.get(), ex) && limitToDeadline(request.get(), ex) &&
           WinHttpReceiveResponse(request.get(), nullptr);
    if (!sent) {
      DWORD error = GetLastError();
      ex.resp = failed(ex.aborted ? Failure::Aborted : Failure::NoReply,
                       ex.timedOut ? "the time limit passed" : errorText(error));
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
      ex.resp.failure = ex.aborted ? Failure::Aborted : Failure::ReadBody;
      ex.resp.errorText = ex.timedOut ? "the time limit passed" : errorText(error);
    }
    return std::nullopt;
  }

  // Redirects are followed here, not by WinHTTP, so each hop is checked like the first; the
  // build's extra CA needs WinHTTP to let an unknown root through to the check above.
  static bool prepare(HINTERNET request) {
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable)) {
      return false;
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
