#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addProfileCommands(command::Command& root) {
  auto& profile = root.addCommand("profile", "Show your profile (handle and email)");
  profile.run = notBuilt;
  auto& set = profile.addCommand("set [handle]", "Set your global handle (e.g. @tovi)");
  set.args = command::MaximumNArgs(1);
  set.run = notBuilt;
}

}  // namespace cmd
