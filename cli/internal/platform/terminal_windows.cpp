#include "cli/internal/platform/terminal.h"

#include "cli/internal/platform/win32.h"

namespace platform {

bool isTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(win32::handleOf(fd), &mode) != 0;
}

std::optional<std::pair<int, int>> terminalSize(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(win32::handleOf(fd), &info)) {
    return std::nullopt;
  }
  return std::pair<int, int>{info.srWindow.Right - info.srWindow.Left + 1,
                             info.srWindow.Bottom - info.srWindow.Top + 1};
}

}  // namespace platform
