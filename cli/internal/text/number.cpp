/*
 * Parses the whole string as a base-10 integer with std::from_chars, which takes a minus but not a
 * plus.
 */
#include "cli/internal/text/number.h"

#include <charconv>

namespace text {

std::optional<int64_t> parseInteger(std::string_view s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    // Without this check, "+-5" would read as -5.
    if (!s.empty() && s[0] == '-') {
      return std::nullopt;
    }
  }
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return n;
}

}  // namespace text
