/*
 * Turns bytes into lower-case hexadecimal text, two digits per byte with the high nibble first, so
 * 0xa7 becomes "a7".
 */
#include "cli/internal/platform/sha256.h"

namespace platform {

std::string toHex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

}  // namespace platform
