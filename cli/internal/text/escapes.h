#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// Length of the styling escape sequence (ESC [ digits/semicolons letter) starting at byte
// offset `pos`; 0 when there is none there.
size_t styleEscapeAt(std::string_view text, size_t pos);

}  // namespace text
