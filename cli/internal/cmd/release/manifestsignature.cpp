/*
 * Checks that a manifest was signed with a release key given as hex text. The key is parsed two
 * digits per byte into a signature::PublicKey, and the signature is taken as raw bytes of exactly
 * signature::Signature's size. Both go to verifyEd25519 together with the manifest's unchanged
 * bytes. signatureURL gives the address beside the manifest where that signature is fetched.
 */
#include "cli/internal/cmd/release/manifestsignature.h"

#include <algorithm>
#include <optional>

#include "cli/internal/signature/ed25519.h"

namespace cmd::release {

namespace {

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

std::optional<signature::PublicKey> keyFromHex(std::string_view hex) {
  signature::PublicKey key{};
  // Two hex digits per key byte; any other length fails before parsing.
  if (hex.size() != key.size() * 2) {
    return std::nullopt;
  }
  for (size_t i = 0; i < key.size(); ++i) {
    const auto high = hexDigit(hex[2 * i]);
    const auto low = hexDigit(hex[2 * i + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    // For example, "1f" gives 1*16 + 15 = 31; upper- and lower-case digits read the same.
    key[i] = static_cast<uint8_t>(*high * 16 + *low);
  }
  return key;
}

}  // namespace

std::string signatureURL(std::string_view manifestURL) {
  return std::string(manifestURL) + ".sig";
}

bool manifestSignedBy(std::string_view keyHex, std::string_view manifest, std::string_view sig) {
  const auto key = keyFromHex(keyHex);
  signature::Signature bytes{};
  // A signature of the wrong length fails here rather than being padded or truncated.
  if (!key || sig.size() != bytes.size()) {
    return false;
  }
  std::copy(sig.begin(), sig.end(), bytes.begin());
  return signature::verifyEd25519(*key, manifest, bytes);
}

}  // namespace cmd::release
