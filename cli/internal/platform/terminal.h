#pragma once

#include <optional>
#include <string>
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

// What the standard streams offer a full-screen program, as the system reports them.
struct ConsoleFacts {
  bool terminals = false;  // input and output are both terminals
  bool msysPipe = false;   // one of them is a pipe of mintty's runtime (isMsysTerminalPipe)
  bool sequences = false;  // the output interprets terminal sequences once asked to
};
// Why a full-screen program cannot be shown there; nullopt when it can.
std::optional<std::string> fullScreenRefusal(const ConsoleFacts& facts);

}  // namespace platform
