#pragma once

#include <optional>
#include <string>

#include "cli/internal/cmd/deps.h"

// The board's door: what the rest of the command tree may call. Everything else under board/
// is the board's own.
namespace cmd::board {

// Runs the full-screen board until the user quits; returns a failure to run, if any. `project`
// filters by project ("" for all); `mine` shows only the user's own tasks.
std::optional<std::string> run(const Deps& deps, const std::string& project, bool mine);

}  // namespace cmd::board
