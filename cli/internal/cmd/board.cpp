#include "cli/internal/cmd/board/model.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/tui/program.h"

namespace cmd {

namespace {

std::optional<std::string> boardCommand(const Deps& deps, command::Command& c,
                                        const std::vector<std::string>&) {
  if (auto err = runBoard(deps, c.getString("project"), c.getBool("mine"))) {
    fail(*err);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> runBoard(const Deps& deps, const std::string& project, bool mine) {
  boardModel model = newBoardModel(deps, project);
  // Without a stored email there is nobody to filter by: the flag is ignored.
  model.board.mineFilter = mine && !deps.config().record().Email.empty();
  return tui::Program<boardModel>(model).run();
}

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
