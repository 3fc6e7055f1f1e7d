#include "cli/internal/cmd/board/board.h"

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/config/config.h"
#include "cli/internal/tui/program.h"

namespace cmd::board {

std::optional<std::string> run(const Deps& deps, const std::string& project, bool mine) {
  boardModel model = newBoardModel(deps, project);
  // Without a stored email there is nobody to filter by: the flag is ignored.
  model.board.mineFilter = mine && !deps.config().record().Email.empty();
  return tui::Program<boardModel>(model).run();
}

}  // namespace cmd::board
