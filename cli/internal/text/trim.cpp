#include "cli/internal/text/trim.h"

#include <utf8proc.h>

namespace text {

namespace {

// Unicode white space: the ASCII set, U+0085 and the separators (Zs, Zl, Zp).
bool isSpace(utf8proc_int32_t c) {
  if (c < 0x80) {
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  if (c == 0x85) {
    return true;
  }
  auto category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

std::string trimSpace(std::string_view s) {
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  size_t begin = 0;
  size_t end = 0;  // one past the last byte that is not white space
  bool seenText = false;
  for (size_t i = 0; i < s.size();) {
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    size_t step = n > 0 ? static_cast<size_t>(n) : 1;  // invalid bytes count as text
    if (n <= 0 || !isSpace(c)) {
      if (!seenText) {
        begin = i;
        seenText = true;
      }
      end = i + step;
    }
    i += step;
  }
  return seenText ? std::string(s.substr(begin, end - begin)) : std::string();
}

}  // namespace text
