/*
 * Adds the account command group with change-email, which shows the current address and asks for a
 * new one. It then asks the service to change it, reads the code mailed to the new address and
 * confirms it with the service. Only after that is the new email written to the local
 * configuration.
 */
#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/cmd/session.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

// The stored email changes only after the service has confirmed the code.
std::optional<std::string> changeEmail(const Deps& deps, command::Command&,
                                       const std::vector<std::string>&) {
  const auto& cfg = requireSignedIn(deps);
  deps.out << "Current email: " << ui::BoldStyle.render(text::sanitizeLine(cfg.Email)) << "\n";
  std::string newEmail = answer(deps, "New email: ");
  // An empty answer stops the command before anything is sent to the service.
  if (newEmail.empty()) {
    fail("Email is required");
  }

  auto client = deps.newClient();
  callOrFail(client, api::actions::kUserChangeEmail, {{"new_email", newEmail}});
  const std::string code = askMailedCode(deps, newEmail);
  callOrFail(client, api::actions::kUserConfirmChangeEmail,
             {{"new_email", newEmail}, {"code", code}});

  // A copy of the record, so only the email changes and every other stored field is written back
  // as it was.
  config::Config updated = cfg;
  updated.Email = newEmail;
  if (auto err = deps.config().save(updated)) {
    fail("Failed to update local config: " + *err);
  }
  deps.out << ui::successLine("Email changed to " + newEmail);
  return std::nullopt;
}

}  // namespace

void addAccountCommands(command::Command& root, const Deps& deps) {
  auto& account = root.addCommand("account", "Manage your account");
  account.addCommand("change-email", "Change your account email").run = withDeps(deps, changeEmail);
}

}  // namespace cmd
