/*
 * Registers the board command with its project and mine flags and runs board::run, handing any
 * failure to run it to fail.
 */
#include "cli/internal/cmd/board/board.h"
#include "cli/internal/cmd/cmd.h"

namespace cmd {

namespace {

std::optional<std::string> boardCommand(const Deps& deps, command::Command& c,
                                        const std::vector<std::string>&) {
  // Positional arguments are ignored; only the two flags reach the board.
  if (auto err = board::run(deps, c.getString("project"), c.getBool("mine"))) {
    fail(*err);
  }
  return std::nullopt;
}

}  // namespace

void addBoardCommand(command::Command& root, const Deps& deps) {
  auto& board = root.addCommand("board", "Interactive task board");
  board.stringFlag("project", 'p', "", "Filter by project");
  board.boolFlag("mine", 'm', "Show only tasks assigned to me");
  board.flagCompletion("project", completeProjectAliases(deps));
  board.run = withDeps(deps, boardCommand);
  // The board checks for updates itself, in the background.
  board.marks.insert(kSkipsUpdateCheck);
}

}  // namespace cmd
