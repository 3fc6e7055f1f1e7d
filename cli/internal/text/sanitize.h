#pragma once

#include <string>
#include <string_view>

// Text written by other people (the service's records, its messages, storage error pages) as
// it may reach a terminal: it must show, never steer. Every control character (C0, DEL and C1,
// and so every escape sequence) becomes a visible stand-in of one cell: the Control Pictures
// U+2400 to U+2421 for C0 and DEL, U+FFFD for C1 and for bytes that are not UTF-8. A
// bidirectional control left open is closed at the end of the value (and of each of its lines:
// text::closeBidi), so that it cannot reorder what follows. The program's own styling is added
// afterwards and is not affected; widths are measured on the result.
namespace text {

// A one-line value (a title, a name, a message): line breaks are replaced as well.
std::string sanitizeLine(std::string_view s);
// A multi-line value (a description): line feeds are kept; every other control character,
// carriage returns included, is replaced.
std::string sanitizeLines(std::string_view s);

}  // namespace text
