#pragma once

#include <optional>
#include <string_view>
#include <utility>

// What the operating system says about the terminal behind a file descriptor.
namespace platform {

// Whether the descriptor is attached to a terminal.
bool isTerminal(int fd);
// Columns and rows of the terminal on the descriptor; nullopt when it has none or its size
// cannot be read.
std::optional<std::pair<int, int>> terminalSize(int fd);
// Whether the terminal on the descriptor interprets terminal sequences (colours, cursor
// movement): every terminal on POSIX systems; on Windows a console with virtual-terminal
// processing on (turned on for the standard streams at start where the console can: the
// legacy console cannot).
bool interpretsSequences(int fd);

// Whether the descriptor is a pipe with a terminal of the MSYS2 or Cygwin runtime behind it
// (mintty, as in Git Bash), which gives the programs it runs pipes instead of a console.
// Always false on POSIX systems.
bool isMsysTerminalPipe(int fd);
// The rule for the pipe's name, as the system reports it: "\msys-<hex>-pty<N>-from-master",
// "-to-master", and the same with "cygwin-".
bool isMsysTerminalPipeName(std::string_view name);

}  // namespace platform
