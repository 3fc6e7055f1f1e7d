/*
 * Replaces the bytes <, > and & one at a time. UTF-8 continuation bytes never equal these, so
 * multi-byte text passes through unchanged.
 */
#include "cli/internal/jsonenc/jsonenc.h"

namespace jsonenc {

std::string escapeMarkup(std::string_view jsonText) {
  std::string out;
  out.reserve(jsonText.size());
  for (char c : jsonText) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace jsonenc
