/*
 * Checks Ed25519 verification and the release-manifest signature check built on it, using fixed
 * keys, messages and signatures given as hex. Small helpers turn hex into bytes or fixed-size
 * arrays, flip one bit, or add the group order to a signature's scalar half. Each refusal case
 * therefore differs from an accepted one in a single controlled way. manifestSignedBy is tested at
 * its own interface: a hex key with raw signature bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/cmd/release/manifestsignature.h"
#include "cli/internal/signature/ed25519.h"

namespace {

// Reads two hex digits per byte, and the loop condition drops an odd trailing digit. std::stoi
// throws on digits that are not hex, so only well-formed hex is passed here.
std::string bytesFromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// out is zero-initialised and the bytes are copied from the front. The hex must not hold more
// bytes than the array.
template <typename Array>
Array arrayFromHex(const std::string& hex) {
  const std::string bytes = bytesFromHex(hex);
  Array out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// RFC 8032's first test vector, and signatures made by OpenSSL (openssl pkeyutl -sign -rawin)
// with a key of its own.
const std::string kRfcKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string kRfcSig =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
    "b46bd25bf5f0595bbe24655141438e7a100b";
const std::string kKey = "66bcbcf43641a3da2945ef4ea9c61c021d53ec0246f0a220d65ae7d767719934";
const std::string kAbcSig =
    "3218526710de1f01a4a738038ec2345620905c3a9c66f1762821bedd5dfc4d5c73d20b0239695f79a6ab8dd658ca"
    "43ac2c9cf573a4a25b9c06c683dd3fca3206";
const std::string kManifest = R"({"version":"1.2.3"})";
const std::string kManifestSig =
    "8187d1559d01081fd69f7c3d0e096a50269514de582929dde105e878c0e9b954d9a32478eda45e989d8bd6d1c851"
    "4c02f0849ac3b29527fe6b08fd3f238ae406";

// The group's order L, little-endian, for a signature whose scalar is s + L.
const std::string kOrder = "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";

// A signature is 64 bytes: R in the first 32 and the scalar s, little-endian, in the last 32.
// Adding L byte by byte with carry gives the same value modulo L in unreduced form. Both values
// are below 2^253, so no carry is lost past the top byte.
std::string withScalarPlusOrder(const std::string& sigHex) {
  std::string sig = bytesFromHex(sigHex);
  const std::string order = bytesFromHex(kOrder);
  int carry = 0;
  for (int i = 0; i < 32; ++i) {
    const int sum =
        static_cast<unsigned char>(sig[32 + i]) + static_cast<unsigned char>(order[i]) + carry;
    sig[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return sig;
}

// Offset 3 falls in R and offset 40 in s.
std::string flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

// Wraps signature::verifyEd25519 so cases can be written as hex key, plain message and hex
// signature.
bool verify(const std::string& keyHex, const std::string& message, const std::string& sig) {
  return signature::verifyEd25519(arrayFromHex<signature::PublicKey>(keyHex), message,
                                  arrayFromHex<signature::Signature>(sig));
}

// Produces lower-case hex, the inverse of bytesFromHex, so altered signatures can go back through
// verify.
std::string hexOf(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 0xf];
  }
  return hex;
}

TEST(Ed25519, AcceptsSignaturesOfTheExactMessageByTheKey) {
  // The empty message is a valid input and must verify against its signature.
  EXPECT_TRUE(verify(kRfcKey, "", kRfcSig));
  EXPECT_TRUE(verify(kKey, "abc", kAbcSig));
  EXPECT_TRUE(verify(kKey, kManifest, kManifestSig));
}

// Each case changes one thing from an accepted triple: the message, the key, one bit of R or s,
// the form of s or of the key.
TEST(Ed25519, RefusesAnythingElse) {
  struct Case {
    const char* what;
    std::string key;
    std::string message;
    std::string sigHex;
  };
  const std::string sig = bytesFromHex(kManifestSig);
  const Case cases[] = {
      {"another message", kKey, R"({"version":"1.2.4"})", kManifestSig},
      {"one more byte", kKey, kManifest + "\n", kManifestSig},
      {"another key's signature", kKey, "", kRfcSig},
      {"another key", kRfcKey, kManifest, kManifestSig},
      {"R changed", kKey, kManifest, hexOf(flipped(sig, 3))},
      {"s changed", kKey, kManifest, hexOf(flipped(sig, 40))},
      {"s not reduced (s + L)", kKey, kManifest, hexOf(withScalarPlusOrder(kManifestSig))},
      // y = p: an encoding of 1 that is not the reduced one.
      {"key not reduced", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       kManifest, kManifestSig},
      {"zero key and signature", std::string(64, '0'), kManifest, std::string(128, '0')},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(verify(c.key, c.message, c.sigHex)) << c.what;
  }
}

// The key is hex in either case, while the signature must be exactly 64 raw bytes. A trailing
// byte, a missing byte, an empty string or the 128-character hex form are all refused, as are a
// key one byte short and one with non-hex digits. signatureURL appends ".sig" to the manifest URL.
TEST(ManifestSignature, TheBuildsKeyInHexAndSixtyFourBytesOfSignature) {
  const std::string sig = bytesFromHex(kManifestSig);
  EXPECT_TRUE(cmd::release::manifestSignedBy(kKey, kManifest, sig));
  std::string upper = kKey;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(cmd::release::manifestSignedBy(upper, kManifest, sig));
  EXPECT_FALSE(cmd::release::manifestSignedBy(kKey, kManifest, sig + "\n"));
  EXPECT_FALSE(cmd::release::manifestSignedBy(kKey, kManifest, sig.substr(0, 63)));
  EXPECT_FALSE(cmd::release::manifestSignedBy(kKey, kManifest, ""));
  EXPECT_FALSE(
      cmd::release::manifestSignedBy(kKey, kManifest, kManifestSig));  // hex, not the bytes
  EXPECT_FALSE(cmd::release::manifestSignedBy(kKey.substr(2), kManifest, sig));
  EXPECT_FALSE(cmd::release::manifestSignedBy("zz" + kKey.substr(2), kManifest, sig));
  EXPECT_EQ(cmd::release::signatureURL("https://h/task/latest/version.json"),
            "https://h/task/latest/version.json.sig");
}

}  // namespace
