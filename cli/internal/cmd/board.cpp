#include "cli/internal/cmd/cmd.h"

namespace cmd {

std::optional<std::string> runBoard(const std::string&, bool) {
  return std::string("the board is not available in this build yet");
}

void addBoardCommand(command::Command& root) {
  root.addCommand("board", "Interactive task board").run = notBuilt;
}

}  // namespace cmd
