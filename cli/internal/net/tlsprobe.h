#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <chrono>
#include <optional>
#include <string>

#include "cli/internal/net/http.h"
#include "cli/internal/net/proxy.h"

// The certificate a TLS server presents, learnt by a handshake alone: no byte of any request
// is sent on that connection. Windows only.
namespace net {

struct ProbedCertificate {
  // The server's certificate (with the intermediates it sent, in its store), or nullptr when no
  // handshake could be made. The caller frees it.
  PCCERT_CONTEXT certificate = nullptr;
  bool timedOut = false;  // the server was still silent at the deadline
  // The proxy's reply (status 407, its headers, and its body as far as it declares one) when it
  // asked for a login instead of opening the tunnel.
  std::optional<Response> proxyLogin;
};

// Through `proxy` when there is one (a tunnel it opens to the server), as the request goes.
ProbedCertificate probeServerCertificate(
    const std::wstring& host, unsigned short port, const std::optional<ProxyAddress>& proxy,
    std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace net
