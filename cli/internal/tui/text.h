#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text handling shared by the runtime and the widgets: character counts, cursor steps and
// cell-based wrapping. Widths come from ui::displayWidth.
namespace tui {

// Characters (code points) in a UTF-8 text; an invalid byte counts as one.
int charCount(std::string_view text);
// The longest start of the text holding at most `count` characters.
std::string_view firstChars(std::string_view text, int count);

// Byte offset of the cluster boundary after / before `pos` (pos itself at the ends).
size_t nextBoundary(std::string_view text, size_t pos);
size_t previousBoundary(std::string_view text, size_t pos);

// Inserts `inserted` into `line` at byte offset `pos`; returns the offset just after it,
// moved on to a cluster boundary when the insertion joined the cluster that follows.
size_t insertAt(std::string& line, size_t pos, std::string_view inserted);

// Splits at "\n": "a\nb" is two lines, "a\n" is "a" and an empty line, "" one empty line.
std::vector<std::string> splitLines(std::string_view text);
// Joins with "\n".
std::string joinLines(const std::vector<std::string>& lines);

// Cuts a possibly styled line into pieces of at most `width` cells, whole clusters only (a
// cluster wider than `width` stands alone). Styling open at a cut is closed at the end of
// the piece and opened again at the start of the next; bidirectional controls open at a cut
// are closed there (text::closeBidi), so that they cannot reach what is drawn beside the piece.
std::vector<std::string> wrapCells(std::string_view line, int width);

// Spaces that fill `text` up to `width` cells; nothing when it is already as wide.
std::string fill(std::string_view text, int width);

// The cell that shows the cursor: the cluster in reverse video. Written directly rather than
// through ui::Style so that the cursor stays visible when colour output is off.
std::string cursorCell(std::string_view cluster);
// The text with the cursor drawn at byte offset `pos`: on the cluster there, or on a space
// after the end.
std::string withCursor(std::string_view text, size_t pos);

// Colour of an editor's placeholder text.
inline constexpr int kPlaceholderColour = 240;
// A placeholder as an empty editor shows it: in kPlaceholderColour, its first character
// under the cursor when the editor has the focus.
std::string placeholderView(std::string_view placeholder, bool focused);

// Typed or pasted text made fit for an editor: a tab becomes a space, other control
// characters are dropped, and line breaks ("\r\n", "\r", "\n") become "\n" when
// `multiline`, else a space.
std::string cleanTyped(std::string_view text, bool multiline);

}  // namespace tui
