#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addAccountCommands(command::Command& root) {
  auto& account = root.addCommand("account", "Manage your account");
  account.addCommand("change-email", "Change your account email").run = notBuilt;
}

}  // namespace cmd
