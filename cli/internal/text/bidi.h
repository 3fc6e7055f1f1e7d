#pragma once

#include <string>
#include <string_view>

// Text written by other people may open a bidirectional embedding, override or isolate
// (U+202A to U+202E, U+2066 to U+2068) and leave it open; on a terminal that applies the
// bidirectional algorithm, everything after it on the line (the following cells of a table
// row, the next column of the board) would then be reordered with it. Right-to-left letters
// themselves need no controls and are left alone.
namespace text {

// The text with each embedding, override and isolate still open at a line feed or at the
// end closed there, innermost first (U+202C or U+2069), as the bidirectional algorithm pairs
// them.
std::string closeBidi(std::string_view s);

}  // namespace text
