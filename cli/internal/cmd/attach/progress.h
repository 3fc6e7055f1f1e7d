#pragma once

#include "cli/internal/cmd/attach/transfer.h"
#include "cli/internal/cmd/deps.h"

namespace cmd::attach {

// The progress of a transfer as a line redrawn in place on deps.out, at most about ten times
// a second, ended by a line end once the bytes stop moving; nothing at all when deps.out is
// not a terminal.
TransferWatch terminalProgress(const Deps& deps);

}  // namespace cmd::attach
