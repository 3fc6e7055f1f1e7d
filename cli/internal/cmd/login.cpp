#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addLoginCommands(command::Command& root) {
  root.addCommand("login", "Login with email verification").run = notBuilt;
  root.addCommand("logout", "Logout and clear stored credentials").run = notBuilt;
  root.addCommand("whoami", "Show the currently signed-in user").run = notBuilt;
}

}  // namespace cmd
