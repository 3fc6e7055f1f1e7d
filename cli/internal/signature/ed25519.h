#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Checking an Ed25519 signature (RFC 8032, the plain variant without context or pre-hash).
// Written out here rather than taken from a library: Windows' own cryptography has no Ed25519,
// and the one checker then serves both builds. Only checking: no secret is ever handled, so
// nothing here needs to run in constant time.
namespace signature {

using PublicKey = std::array<uint8_t, 32>;
using Signature = std::array<uint8_t, 64>;

// Whether `sig` is the signature of exactly `message` by the holder of `key`. False as well
// for a key that is not a point of the curve, a signature whose scalar is not reduced, and
// when the system's SHA-512 failed.
bool verifyEd25519(const PublicKey& key, std::string_view message, const Signature& sig);

}  // namespace signature
