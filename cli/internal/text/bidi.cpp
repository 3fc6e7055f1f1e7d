#include "cli/internal/text/bidi.h"

#include <algorithm>
#include <vector>

#include "cli/internal/text/graphemes.h"

namespace text {

namespace {

constexpr std::string_view kPopDirectional = "\xE2\x80\xAC";  // U+202C PDF
constexpr std::string_view kPopIsolate = "\xE2\x81\xA9";      // U+2069 PDI

bool opensEmbedding(int32_t cp) {
  return (cp >= 0x202A && cp <= 0x202B) || (cp >= 0x202D && cp <= 0x202E);
}

bool opensIsolate(int32_t cp) {
  return cp >= 0x2066 && cp <= 0x2068;
}

// What is open, innermost last: true for an isolate, false for an embedding or override.
class OpenControls {
 public:
  void take(int32_t cp) {
    if (opensEmbedding(cp) || opensIsolate(cp)) {
      open_.push_back(opensIsolate(cp));
    } else if (cp == 0x202C) {
      // A PDF closes an embedding only when no isolate was opened after it.
      if (!open_.empty() && !open_.back()) {
        open_.pop_back();
      }
    } else if (cp == 0x2069) {
      // A PDI closes the innermost isolate and whatever was opened inside it.
      if (std::find(open_.begin(), open_.end(), true) != open_.end()) {
        while (!open_.back()) {
          open_.pop_back();
        }
        open_.pop_back();
      }
    }
  }

  void closeInto(std::string& out) {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      out += *it ? kPopIsolate : kPopDirectional;
    }
    open_.clear();
  }

 private:
  std::vector<bool> open_;
};

}  // namespace

std::string closeBidi(std::string_view s) {
  // Every control of the set is encoded as E2 80 xx or E2 81 xx.
  if (s.find('\xE2') == std::string_view::npos) {
    return std::string(s);
  }
  std::string out;
  out.reserve(s.size() + 6);
  OpenControls open;
  for (size_t pos = 0; pos < s.size();) {
    const CodePoint cp = codePointAt(s, pos);
    if (cp.value == '\n') {
      open.closeInto(out);
    }
    out.append(s.substr(pos, cp.length));
    open.take(cp.value);
    pos += cp.length;
  }
  open.closeInto(out);
  return out;
}

}  // namespace text
