#pragma once

#include <string>
#include <string_view>

// Builds made with a release key (TASK_RELEASE_KEY) take a manifest only when the detached
// signature published beside it (the manifest's address with ".sig" appended: the 64 bytes
// of an Ed25519 signature over the manifest's exact bytes) was made with that key. A
// checksum beside a download proves only that nothing broke on the way; the signature proves
// who published it.
namespace cmd::release {

// The address of the signature of the manifest at `manifestURL`.
std::string signatureURL(std::string_view manifestURL);

// Whether `sig` signs `manifest` for the key written as 64 hexadecimal digits. False for a
// key that is not one.
bool manifestSignedBy(std::string_view keyHex, std::string_view manifest, std::string_view sig);

}  // namespace cmd::release
