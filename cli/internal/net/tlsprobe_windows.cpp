/*
 * Connects to a server, directly or through a CONNECT tunnel, and runs only the client side of a
 * Schannel TLS handshake to obtain the server's certificate. probeServerCertificate drives the
 * steps in order. connectTo opens the socket with send and receive limits taken from the deadline,
 * and openTunnel asks the proxy for a tunnel and reads its head byte by byte. handshake then
 * exchanges tokens until Schannel reports completion, and the remote certificate is queried from
 * the context. A proxy's 407 reply is kept with a bounded body, and the socket is closed on every
 * path after it opens.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#define SECURITY_WIN32
#include "cli/internal/net/tlsprobe.h"

#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/internal/net/bodylength.h"
#include "cli/internal/net/httpparts.h"
#include "cli/internal/platform/win32.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// Socket limits from the time left; 0 means none.
DWORD millisecondsLeft(std::optional<Clock::time_point> deadline) {
  if (!deadline) {
    return 0;
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  // A deadline already passed gives 1 ms rather than 0, since 0 would lift the limit. A time left
  // of 250 ms gives 250.
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 1, 0x7fffffff));
}

SOCKET connectTo(const std::wstring& host, unsigned short port,
                 std::optional<Clock::time_point> deadline) {
  // WSAStartup runs once per process, on the first call, and every later call reuses its result.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    return INVALID_SOCKET;
  }
  ADDRINFOW hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(host.c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0) {
    return INVALID_SOCKET;
  }
  SOCKET s = INVALID_SOCKET;
  for (ADDRINFOW* at = found; at != nullptr && s == INVALID_SOCKET; at = at->ai_next) {
    s = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
    if (s == INVALID_SOCKET) {
      continue;
    }
    // Recomputed for each address, so each attempt gets only the time still left. These limits
    // bound the socket's later sends and receives.
    DWORD limit = millisecondsLeft(deadline);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    if (connect(s, at->ai_addr, static_cast<int>(at->ai_addrlen)) != 0) {
      closesocket(s);
      s = INVALID_SOCKET;
    }
  }
  FreeAddrInfoW(found);
  return s;
}

bool sendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    // Chunks of at most 1 MiB keep the length within send's int parameter.
    int sent = send(s, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
    if (sent <= 0) {
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool receiveMore(SOCKET s, std::string& into) {
  char buf[16384];
  int got = recv(s, buf, sizeof buf, 0);
  if (got <= 0) {
    return false;
  }
  into.append(buf, static_cast<size_t>(got));
  return true;
}

// The client side of the handshake, with the server's certificate left for the caller to
// judge; true once it is complete.
bool handshake(SOCKET s, CredHandle& credentials, CtxtHandle& context, const std::wstring& host) {
  constexpr ULONG kFlags = ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                           ISC_REQ_MANUAL_CRED_VALIDATION;
  std::string in;
  bool started = false;
  for (;;) {
    // The second buffer receives Schannel's report of input bytes it did not consume.
    SecBuffer inBuffers[2] = {{static_cast<ULONG>(in.size()), SECBUFFER_TOKEN, in.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
    ULONG attributes = 0;
    // The first call passes no context and no input and creates `context`. Later calls continue it
    // with the bytes received so far.
    SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials, started ? &context : nullptr, const_cast<wchar_t*>(host.c_str()), kFlags, 0,
        0, started ? &inDesc : nullptr, 0, started ? nullptr : &context, &outDesc, &attributes,
        nullptr);
    started = true;
    if (outBuffer.pvBuffer != nullptr) {
      bool sent = sendAll(s, static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
      FreeContextBuffer(outBuffer.pvBuffer);
      if (!sent) {
        return false;
      }
    }
    if (status == SEC_E_OK) {
      return true;
    }
    if (status == SEC_I_CONTINUE_NEEDED) {
      // Bytes of the next message that came with this one are handed over again.
      in = inBuffers[1].BufferType == SECBUFFER_EXTRA ? in.substr(in.size() - inBuffers[1].cbBuffer)
                                                      : std::string();
      if (in.empty() && !receiveMore(s, in)) {
        return false;
      }
      continue;
    }
    // An incomplete message keeps `in` whole and appends more bytes before trying again. Any other
    // status fails the handshake.
    if (status != SEC_E_INCOMPLETE_MESSAGE || !receiveMore(s, in)) {
      return false;
    }
  }
}

// Asks the proxy for a tunnel to host:port; its reply's head in `head`. Nothing of the
// server's comes before the handshake, so the proxy's reply ends the bytes read.
TunnelAnswer openTunnel(SOCKET s, const std::wstring& host, unsigned short port,
                        std::string& head) {
  const std::string request = tunnelRequest(platform::win32::narrow(host), port);
  if (!sendAll(s, request.data(), request.size())) {
    return TunnelAnswer::Refused;
  }
  while (head.find("\r\n\r\n") == std::string::npos) {
    char c = 0;
    // One byte at a time: what follows the blank line is the server's.
    if (recv(s, &c, 1, 0) != 1 || head.size() > 16384) {
      return TunnelAnswer::Refused;
    }
    head += c;
  }
  return tunnelAnswer(head);
}

// The body of a proxy's reply, as long as its head declares (an error page is only ever
// quoted: its beginning is enough).
std::string replyBody(SOCKET s, const std::vector<Header>& headers) {
  int64_t length = -1;
  for (const Header& header : headers) {
    // The name is compared without regard to case, and when the header repeats, the last value
    // wins.
    if (_stricmp(header.name.c_str(), "Content-Length") == 0) {
      length = parseContentLength(header.value);
    }
  }
  // An absent or negative length gives an empty body, and any length is capped at kKeptErrorBody.
  // Reads may overshoot and are cut back below.
  const size_t wanted = length < 0 ? 0 : std::min<size_t>(length, kKeptErrorBody);
  std::string body;
  while (body.size() < wanted && receiveMore(s, body)) {
  }
  body.resize(std::min(body.size(), wanted));
  return body;
}

}  // namespace

ProbedCertificate probeServerCertificate(const std::wstring& host, unsigned short port,
                                         const std::optional<ProxyAddress>& proxy,
                                         std::optional<Clock::time_point> deadline) {
  ProbedCertificate probed;
  SOCKET s = proxy ? connectTo(platform::win32::widen(proxy->host), proxy->port, deadline)
                   : connectTo(host, port, deadline);
  if (s == INVALID_SOCKET) {
    return probed;
  }
  if (proxy) {
    std::string head;
    const TunnelAnswer answer = openTunnel(s, host, port, head);
    if (answer != TunnelAnswer::Opened) {
      // The socket's last error decides whether the failure is reported as a timeout.
      probed.timedOut = WSAGetLastError() == WSAETIMEDOUT;
      if (answer == TunnelAnswer::LoginWanted) {
        Response login;
        login.status = 407;
        login.headers = parseHead(head);
        login.body = replyBody(s, login.headers);
        probed.proxyLogin = std::move(login);
      }
      closesocket(s);
      return probed;
    }
  }
  SCHANNEL_CRED settings{};
  settings.dwVersion = SCHANNEL_CRED_VERSION;
  // Manual validation leaves the certificate's judgement to the caller, and no default client
  // credentials are offered.
  settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  CredHandle credentials{};
  if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                nullptr, &settings, nullptr, nullptr, &credentials,
                                nullptr) == SEC_E_OK) {
    CtxtHandle context;
    // Starting invalid lets SecIsValidHandle below tell whether the handshake created a context
    // that must be deleted.
    SecInvalidateHandle(&context);
    if (handshake(s, credentials, context, host)) {
      // The certificate context is written straight into the result, which the caller frees.
      QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &probed.certificate);
    } else {
      probed.timedOut = WSAGetLastError() == WSAETIMEDOUT;
    }
    if (SecIsValidHandle(&context)) {
      DeleteSecurityContext(&context);
    }
    FreeCredentialsHandle(&credentials);
  }
  closesocket(s);
  return probed;
}

}  // namespace net
