#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text read from outside (service replies, the release manifest, the configuration file,
// MCP requests): parsed only when its nesting is bounded.
namespace jsonenc {

// Real documents are a few levels deep. A deeper one is refused before it is parsed: the
// parser would build every level, and copying or destroying the value recurses once per level,
// so a couple of megabytes of brackets would exhaust the stack.
inline constexpr int kMaxDepth = 64;

// Whether arrays and objects nest more than kMaxDepth levels anywhere in the text; brackets
// inside strings do not count. One pass, nothing built.
bool nestedTooDeeply(std::string_view text);

// The text as one JSON value; nullopt when it is not valid JSON or nests too deeply, with the
// reason in `why` when given.
std::optional<nlohmann::json> decode(std::string_view text, std::string* why = nullptr);

}  // namespace jsonenc
