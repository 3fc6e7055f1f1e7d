#pragma once

#include <array>
#include <optional>
#include <string_view>

// The SHA-512 digest of a text in memory, by the system's cryptography library (what an
// Ed25519 signature is checked with).
namespace platform {

using Sha512Digest = std::array<unsigned char, 64>;

// nullopt when the library failed.
std::optional<Sha512Digest> sha512(std::string_view data);

}  // namespace platform
