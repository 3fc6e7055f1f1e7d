/*
 * Parses JSON from outside only after one scan shows its brackets nest no deeper than kMaxDepth.
 * Parser exceptions become nullopt with a readable reason.
 */
#include "cli/internal/jsonenc/decode.h"

#include <fmt/format.h>

namespace jsonenc {

namespace {

using nlohmann::json;

// The parser's message without its internal error-code prefix ("[json.exception...] ").
std::string parseErrorText(const json::exception& e) {
  std::string text = e.what();
  if (auto end = text.find("] "); text.starts_with("[") && end != std::string::npos) {
    text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

bool nestedTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // A backslash skips the next character, so an escaped quote does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Only openings are tested: with kMaxDepth at 64, the 65th unclosed '[' or '{' returns at
      // once.
      if (++depth > kMaxDepth) {
        return true;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::optional<json> decode(std::string_view text, std::string* why) {
  if (nestedTooDeeply(text)) {
    if (why != nullptr) {
      *why = fmt::format("nested more than {} levels deep", kMaxDepth);
    }
    return std::nullopt;
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {  // parse errors, and numbers too large for a double
    if (why != nullptr) {
      *why = parseErrorText(e);
    }
    return std::nullopt;
  }
}

}  // namespace jsonenc
