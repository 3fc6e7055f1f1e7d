/*
 * Decisions about the terminal that make no system calls: recognising the pipe names that mintty's
 * runtime gives the programs it runs, and turning the facts gathered about the standard streams
 * into the reason a full-screen session cannot start. Each platform's TerminalSession asks
 * fullScreenRefusal before it changes any terminal setting.
 */
#include "cli/internal/platform/terminal.h"

namespace platform {

bool isMsysTerminalPipeName(std::string_view name) {
  std::string_view rest = name;
  if (rest.starts_with("\\msys-")) {
    rest.remove_prefix(6);
  } else if (rest.starts_with("\\cygwin-")) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  const size_t pty = rest.find("-pty");
  // pty == 0 rejects a name with nothing between the prefix and "-pty", such as
  // "\msys--pty0-to-master".
  if (pty == std::string_view::npos || pty == 0) {
    return false;
  }
  rest.remove_prefix(pty + 4);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    ++digits;
  }
  rest.remove_prefix(digits);
  // Example: "\cygwin-1f2e-pty3-to-master" leaves "3-to-master", the digit is skipped and
  // "-to-master" matches; "\msys-1f2e-pty-to-master" has no digits and fails.
  return digits > 0 && (rest == "-from-master" || rest == "-to-master");
}

std::optional<std::string> fullScreenRefusal(const ConsoleFacts& facts) {
  // Checked before the plain "not a terminal" case, since both have terminals false.
  if (!facts.terminals && facts.msysPipe) {
    return "not a terminal: mintty (as in Git Bash) gives programs pipes, not a console; run "
           "it through winpty (winpty task board), or in Windows Terminal or a console window";
  }
  if (!facts.terminals) {
    return "not a terminal";
  }
  // Without them the screen would be drawn as raw escape sequences.
  if (!facts.sequences) {
    return "this console does not interpret terminal sequences, so the board cannot be shown: "
           "turn off \"Use legacy console\" in its properties, or use Windows Terminal";
  }
  return std::nullopt;
}

}  // namespace platform
