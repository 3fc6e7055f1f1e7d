#include "cli/internal/mcp/revision.h"

#include <algorithm>
#include <iterator>

namespace mcp {

namespace {
// What a client that names no revision is taken to speak.
constexpr std::string_view kUnnamedRevision = "2025-03-26";
}  // namespace

std::string_view negotiateRevision(std::optional<std::string_view> asked) {
  if (!asked) {
    return kUnnamedRevision;
  }
  const auto* found =
      std::find(std::begin(kSupportedRevisions), std::end(kSupportedRevisions), *asked);
  return found != std::end(kSupportedRevisions) ? *found : kSupportedRevisions[0];
}

}  // namespace mcp
