/*
 * Turns bytes from OpenSSL's random generator into hex or decimal strings, throwing
 * std::runtime_error when the generator fails.
 */
#include "devserver/random.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <openssl/rand.h>

namespace devserver {

namespace {

std::vector<unsigned char> randomBytes(size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("random source failed");
  }
  return bytes;
}

}  // namespace

std::string randomHex(size_t bytes) {
  std::string out;
  for (unsigned char b : randomBytes(bytes)) {
    out += fmt::format("{:02x}", b);
  }
  return out;
}

std::string randomDigits(size_t count) {
  std::string out;
  while (out.size() < count) {
    // Each pass draws `count` fresh bytes, so a pass that rejects some bytes is followed by
    // another until enough digits exist.
    for (unsigned char b : randomBytes(count)) {
      // 250 of the 256 values map evenly onto ten digits; the rest are drawn again.
      if (b < 250 && out.size() < count) {
        out += static_cast<char>('0' + b % 10);
      }
    }
  }
  return out;
}

}  // namespace devserver
