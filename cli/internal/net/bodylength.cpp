/*
 * Converts Content-Length text to a count, decides when a request needs its own Content-Length
 * header, and words the reason a reply body came short.
 */
#include "cli/internal/net/bodylength.h"

#include <limits>

#include <fmt/format.h>

namespace net {

int64_t parseContentLength(std::string_view value) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (value.empty()) {
    return -1;
  }
  int64_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      return -1;
    }
    const int digit = c - '0';
    // Checked before multiplying: if length exceeds (max - digit) / 10, then length * 10 + digit
    // would pass the int64 maximum.
    if (length > (kMax - digit) / 10) {
      return -1;
    }
    length = length * 10 + digit;
  }
  return length;
}

std::optional<Header> wideContentLength(int64_t length) {
  if (length <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
    return std::nullopt;
  }
  return Header{"Content-Length", std::to_string(length)};
}

std::optional<std::string> shortBody(int64_t received, int64_t declared) {
  if (declared < 0 || received >= declared) {
    return std::nullopt;
  }
  return fmt::format("the connection ended after {} of the {} bytes declared", received, declared);
}

}  // namespace net
