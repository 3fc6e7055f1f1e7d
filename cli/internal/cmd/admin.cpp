/*
 * Registers a hidden admin group whose one stats command does nothing but report, through fail,
 * that the dashboard is unavailable here.
 */
#include "cli/internal/cmd/cmd.h"

namespace cmd {

namespace {
std::optional<std::string> stats(const Deps&, command::Command&, const std::vector<std::string>&) {
  fail("the product dashboard is not available in this client");
}
}  // namespace

void addAdminCommands(command::Command& root, const Deps& deps) {
  auto& admin = root.addCommand("admin", "Admin commands");
  admin.hidden = true;
  admin.addCommand("stats", "Product dashboard").run = withDeps(deps, stats);
}

}  // namespace cmd
