/*
 * Compares dotted version strings part by part as integers, treating missing parts of the shorter
 * one as zeros.
 */
#include "cli/internal/versions/versions.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/internal/text/number.h"

namespace versions {

int compareVersions(const std::string& a, const std::string& b) {
  auto split = [](std::string_view version) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
      size_t dot = version.find('.', start);
      // When no dot is left, dot is npos and the substring runs to the end; "1..2" gives an empty
      // middle part.
      parts.push_back(version.substr(start, dot - start));
      if (dot == std::string_view::npos) {
        return parts;
      }
      start = dot + 1;
    }
  };
  // A missing part, or one that is not a decimal integer ("3-beta", "v1", ""), counts as 0.
  auto number = [](const std::vector<std::string_view>& parts, size_t i) -> int64_t {
    return i < parts.size() ? text::parseInteger(parts[i]).value_or(0) : 0;
  };
  const auto pa = split(a);
  const auto pb = split(b);
  // Example: "1.2" against "1.2.0" compares 1=1, 2=2, 0=0 and gives 0; "1.10" is newer than "1.9"
  // since 10 > 9.
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    if (number(pa, i) != number(pb, i)) {
      return number(pa, i) < number(pb, i) ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace versions
