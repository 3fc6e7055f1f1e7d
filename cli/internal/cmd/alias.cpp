#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addAliasCommands(command::Command& root) {
  auto& alias = root.addCommand("alias", "Manage email aliases");
  auto& add = alias.addCommand("add [name] [email]", "Add an email alias");
  add.args = command::ExactArgs(2);
  add.run = notBuilt;
  alias.addCommand("list", "List email aliases").run = notBuilt;
  auto& rm = alias.addCommand("rm [name]", "Remove an email alias");
  rm.args = command::ExactArgs(1);
  rm.completeArgs = completeAliasNames;
  rm.run = notBuilt;
}

}  // namespace cmd
