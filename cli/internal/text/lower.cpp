/*
 * Lower-cases UTF-8 text one code point at a time with utf8proc, copying each byte that does not
 * start a valid sequence unchanged and moving on by that single byte.
 */
#include "cli/internal/text/lower.h"

#include <utf8proc.h>

namespace text {

std::string lowerUnicode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      // Not UTF-8: the byte is kept as it is.
      out += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    // Four bytes hold any encoded code point, and `len` is how many of them utf8proc_encode_char
    // filled.
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t len = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace text
