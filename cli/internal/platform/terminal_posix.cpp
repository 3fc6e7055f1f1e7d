/*
 * Terminal queries on POSIX systems: any terminal counts as interpreting sequences, and no
 * descriptor is ever an MSYS pipe.
 */
#include "cli/internal/platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool isTerminal(int fd) {
  return ::isatty(fd) == 1;
}

std::optional<std::pair<int, int>> terminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return std::nullopt;
  }
  return std::pair<int, int>{size.ws_col, size.ws_row};
}

bool interpretsSequences(int fd) {
  return isTerminal(fd);
}

bool isMsysTerminalPipe(int) {
  return false;
}

}  // namespace platform
