#include "cli/internal/text/sanitize.h"

#include <utf8proc.h>

#include "cli/internal/text/bidi.h"

namespace text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// U+2400 + c for a C0 character, U+2421 for DEL: three bytes E2 90 xx.
void appendControlPicture(std::string& out, unsigned char c) {
  const unsigned picture = c == 0x7F ? 0x21 : c;
  out += '\xE2';
  out += static_cast<char>(0x90 + (picture >> 6));
  out += static_cast<char>(0x80 + (picture & 0x3F));
}

std::string sanitize(std::string_view s, bool keepLineFeeds) {
  std::string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c < 0x20 && !(keepLineFeeds && c == '\n')) || c == 0x7F) {
        appendControlPicture(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out += kReplacement;  // one byte that is not UTF-8 (0x9B alone is CSI to some terminals)
      ++i;
      continue;
    }
    if (cp >= 0x80 && cp <= 0x9F) {
      out += kReplacement;
    } else {
      out.append(s.substr(i, static_cast<size_t>(n)));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

std::string sanitizeLine(std::string_view s) {
  return closeBidi(sanitize(s, false));
}

std::string sanitizeLines(std::string_view s) {
  return closeBidi(sanitize(s, true));
}

}  // namespace text
