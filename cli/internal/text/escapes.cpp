/*
 * Measures one escape made of ESC, "[", digits and semicolons, and a final letter.
 */
#include "cli/internal/text/escapes.h"

namespace text {

size_t styleEscapeAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || text.substr(pos, 2) != "\x1b[") {
    return 0;
  }
  size_t end = text.find_first_not_of("0123456789;", pos + 2);
  // A sequence that runs to the end of the text without a letter does not count. For example,
  // "\x1b[1;31m" measures 7.
  if (end == std::string_view::npos) {
    return 0;
  }
  char last = text[end];
  bool letter = (last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z');
  return letter ? end + 1 - pos : 0;
}

}  // namespace text
