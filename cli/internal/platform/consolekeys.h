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
};

// Turns key presses into terminal bytes. A surrogate pair split over two presses is joined;
// `pendingHigh` carries a first half to the next call.
std::string consoleKeyBytes(const std::vector<ConsoleKey>& keys, char16_t* pendingHigh);

}  // namespace platform
