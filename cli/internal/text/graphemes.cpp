/*
 * Splits UTF-8 text into grapheme clusters using utf8proc. Graphemes keeps the position, the
 * previous code point and utf8proc's break state between calls to next(), so each cluster starts
 * where the last one ended.
 */
#include "cli/internal/text/graphemes.h"

#include <utf8proc.h>

namespace text {

CodePoint codePointAt(std::string_view text, size_t pos) {
  utf8proc_int32_t value = -1;
  utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                       static_cast<utf8proc_ssize_t>(text.size() - pos), &value);
  if (length <= 0) {
    // An invalid or cut-off sequence is reported as one byte with value -1.
    return {1, -1};
  }
  return {static_cast<size_t>(length), value};
}

std::string_view Graphemes::next() {
  const size_t start = pos_;
  while (pos_ < text_.size()) {
    const CodePoint cp = codePointAt(text_, pos_);
    if (cp.value < 0) {
      // An invalid byte at a cluster's start becomes a one-byte cluster of its own and resets the
      // break state. Further in, it ends the current cluster.
      if (pos_ == start) {
        ++pos_;
        previous_ = -1;
        state_ = 0;
      }
      break;
    }
    // The break before a cluster's first code point was decided when the last one ended.
    if (pos_ > start && previous_ >= 0 &&
        utf8proc_grapheme_break_stateful(previous_, cp.value, &state_)) {
      break;
    }
    previous_ = cp.value;
    pos_ += cp.length;
  }
  return text_.substr(start, pos_ - start);
}

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> clusters;
  Graphemes steps(text);
  // An empty view means the end, because every cluster holds at least one byte.
  for (auto cluster = steps.next(); !cluster.empty(); cluster = steps.next()) {
    clusters.push_back(cluster);
  }
  return clusters;
}

}  // namespace text
