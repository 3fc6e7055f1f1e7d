#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A Windows console reports key presses as events (a virtual-key code, the UTF-16 character
// typed, the modifiers held) instead of bytes. They are turned into the bytes an xterm sends
// for the same keys, so that one decoder serves every system. Pure, so it is tested anywhere.
namespace platform {

struct ConsoleKey {
  uint16_t virtualKey = 0;  // VK_* code
  char16_t character = 0;   // the UTF-16 unit typed; 0 for keys that type nothing
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  int repeat = 1;
  bool released = false;  // the record of a key going up
};

// Turns key records into terminal bytes. Releases type nothing, except the release of Alt
// that carries a character: that is how the console delivers what the keyboard layout cannot
// type (pasted text, each half of a surrogate pair on its own) and Alt+numpad codes, and the
// character is typed as it is, without Alt. A surrogate pair split over two records is
// joined; `pendingHigh` carries a first half to the next call.
std::string consoleKeyBytes(const std::vector<ConsoleKey>& records, char16_t* pendingHigh);

}  // namespace platform
