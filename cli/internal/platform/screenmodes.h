#pragma once

// What a full-screen session asks of the terminal: the alternate screen on, cursor hidden,
// automatic wrap off (a line wider than the terminal is clipped instead of pushing the screen
// down), bracketed paste on; and the reverse.
namespace platform {

inline constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004h";
inline constexpr char kLeaveScreen[] = "\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[?1049l";

}  // namespace platform
