#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <chrono>
#include <optional>
#include <string>

// The certificate a TLS server presents, learnt by a handshake alone: no byte of any request
// is sent on that connection. Windows only.
namespace net {

struct ProbedCertificate {
  // The server's certificate (with the intermediates it sent, in its store), or nullptr when no
  // handshake could be made. The caller frees it.
  PCCERT_CONTEXT certificate = nullptr;
  bool timedOut = false;  // the server was still silent at the deadline
};

ProbedCertificate probeServerCertificate(
    const std::wstring& host, unsigned short port,
    std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace net
