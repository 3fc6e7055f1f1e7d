#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addVersionCommands(command::Command& root) {
  root.addCommand("version", "Show CLI version").run = notBuilt;
  root.addCommand("update", "Update CLI to the latest version").run = notBuilt;
}

}  // namespace cmd
