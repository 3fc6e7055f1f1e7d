#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// A base-10 integer with an optional sign of its own ("+3", "-2", "7"), and nothing else.
std::optional<int64_t> parseInteger(std::string_view s);

}  // namespace text
