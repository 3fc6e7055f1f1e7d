/*
 * Quotes text for messages, double-quoted by quote and single-quoted by quoteChar, turning
 * backslashes and control bytes into visible escapes. Only the quote mark in use is escaped: quote
 * leaves "'" alone and quoteChar leaves '"'.
 */
#include <fmt/format.h>

#include "cli/internal/command/internal.h"

namespace command::detail {

namespace {

// Escapes one byte as it appears between quotes; bytes of multi-byte characters stay as they
// are.
std::string escaped(char c, char quoteMark) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    default:
      break;
  }
  if (c == quoteMark) {
    return std::string{'\\', c};
  }
  const auto byte = static_cast<unsigned char>(c);
  // Remaining control bytes and DEL print as two hex digits, e.g. byte 0x1b as "\x1b"; bytes from
  // 0x80 up pass through.
  if (byte < 0x20 || byte == 0x7f) {
    return fmt::format("\\x{:02x}", byte);
  }
  return std::string(1, c);
}

}  // namespace

std::string quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += escaped(c, '"');
  }
  return quoted + "\"";
}

std::string quoteChar(char c) {
  return "'" + escaped(c, '\'') + "'";
}

}  // namespace command::detail
