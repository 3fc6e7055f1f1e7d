#pragma once

#include <string>
#include <string_view>
#include <vector>

// Turning views into terminal output. A frame is the list of screen lines a view shows; the
// runtime keeps the last frame and writes only what changed.
namespace tui {

using Frame = std::vector<std::string>;

// The frame of a view on a screen `height` lines high: the view split at line breaks (a
// final line break adds no line), cut to the first `height` lines; every line when height is
// below 1. Lines wider than the screen are left whole: the runtime turns the terminal's
// automatic wrap off, so the terminal clips them.
Frame screenLines(std::string_view view, int height);

// The bytes that turn a screen showing `previous` into one showing `next`: for each line
// that differs, a cursor move to its start, a line clear and the new content (with a style
// reset after content that carries escapes); lines that `next` no longer has are cleared.
// Empty when the frames are equal.
std::string diffFrame(const Frame& previous, const Frame& next);

// The bytes that draw `next` from scratch: the screen cleared, then every non-empty line.
std::string fullFrame(const Frame& next);

}  // namespace tui
