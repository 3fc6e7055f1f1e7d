#pragma once

#include <optional>
#include <string_view>

// Which protocol revision the server speaks with a client.
namespace mcp {

// Newest first.
inline constexpr std::string_view kSupportedRevisions[] = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                           "2024-11-05"};

// The revision to answer an `initialize` with: the asked one when supported, "2025-03-26"
// when none was asked, otherwise the newest.
std::string_view negotiateRevision(std::optional<std::string_view> asked);

}  // namespace mcp
