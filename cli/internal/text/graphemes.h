#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// UTF-8 text as code points and as user-perceived characters (grapheme clusters).
namespace text {

// The code point at byte offset `pos` and its length in bytes; one byte and -1 where the
// bytes are not UTF-8.
struct CodePoint {
  size_t length;
  int32_t value;
};
CodePoint codePointAt(std::string_view text, size_t pos);

// Steps through the grapheme clusters of a text; a byte that is not UTF-8 is a cluster of its
// own.
class Graphemes {
 public:
  explicit Graphemes(std::string_view text) : text_(text) {}
  // The next cluster; empty at the end of the text.
  std::string_view next();

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int32_t previous_ = -1;  // the last code point taken, while the break state is valid
  int32_t state_ = 0;      // carried from one break decision to the next
};

// Every cluster of the text, in order.
std::vector<std::string_view> graphemes(std::string_view text);

}  // namespace text
