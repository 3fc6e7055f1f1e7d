#pragma once

#include <string_view>

// Values fixed when the client is built (CMake cache variables of the same names).
namespace buildinfo {

// Service endpoint; every action is posted to exactly this URL.
std::string_view apiURL();
// Address of the release manifest.
std::string_view manifestURL();
// Extra CA file this build trusts besides the system store; empty when none.
std::string_view caBundle();
// Version of this build, e.g. "0.2.19".
std::string_view Version();
// Ed25519 public key (64 hex digits) that signs the release manifest; empty when manifests
// are taken unsigned.
std::string_view releaseKey();
// Whether the Windows transport asks for revocation checks of the server's certificates.
bool checksRevocation();

}  // namespace buildinfo
