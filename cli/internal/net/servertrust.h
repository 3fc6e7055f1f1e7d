#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

// Whether a server's certificate chain may be trusted, decided after the TLS handshake and
// before anything is sent over the connection. Windows only.
namespace net {

// The certificates of a PEM file (the build's extra CA file). Empty when it holds none or
// cannot be read.
std::vector<std::string> readPemCertificates(const std::string& path);

// True when the system trusts `server`'s chain for a TLS server called `host`.
bool trustedBySystem(PCCERT_CONTEXT server, const std::wstring& host);

// True when `server` (with the intermediate certificates the server sent, in its store)
// chains to one of `roots` (DER certificates) and is valid for `host` as a TLS server:
// dates, key usage and the host name are checked as for any chain; only the root's absence
// from the system store is excused.
bool chainsToExtraRoot(PCCERT_CONTEXT server, const std::wstring& host,
                       const std::vector<std::string>& roots);

}  // namespace net
