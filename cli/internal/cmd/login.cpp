#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/account/handle.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/cmd/session.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

api::json publicCallOrFail(const api::Client& client, const std::string& action,
                           const api::json& data) {
  auto res = client.PublicCall(action, data);
  if (!res.ok()) {
    fail(res.message());
  }
  return res.value;
}

// Asks until the service accepts a handle; a closed input ends the command instead of
// asking for ever.
void chooseHandle(const Deps& deps, const api::Client& client) {
  deps.out << "\nChoose your handle (like @tovi on Twitter).\n"
              "This is how team members will find and assign tasks to you.\n";
  const std::string handle = account::askHandleUntilAccepted(
      client,
      {deps.in, deps.out, [&deps](std::string_view message) { deps.err << ui::errorLine(message); },
       "No handle chosen. Set one with: task profile set <handle>"});
  // The service has the handle; unsaved here, it is only fetched again by a later command.
  (void)config::SetHandle(handle, deps.config());
  deps.out << account::handleSetLine(handle);
}

std::optional<std::string> login(const Deps& deps, command::Command& c,
                                 const std::vector<std::string>&) {
  std::string email = c.getString("email");
  if (email.empty()) {
    email = answer(deps, "Email: ");
  }
  if (email.empty()) {
    fail("Email is required");
  }

  auto client = deps.newClient();
  publicCallOrFail(client, api::actions::kUserLogin, {{"email", email}});
  const std::string code = askMailedCode(deps, email);
  auto account = api::AsMap(
      publicCallOrFail(client, api::actions::kUserVerify, {{"email", email}, {"code", code}}));

  const std::string handle = api::str(account, "handle");
  if (auto err = config::SetCredentials(api::str(account, "email"), api::str(account, "api_key"),
                                        handle, deps.config())) {
    fail("Failed to save credentials: " + *err);
  }
  deps.out << ui::successLine("Logged in as " + api::str(account, "email"));

  if (handle.empty()) {
    chooseHandle(deps, client);
  }
  return std::nullopt;
}

std::optional<std::string> logout(const Deps& deps, command::Command&,
                                  const std::vector<std::string>&) {
  if (auto err = config::ClearCredentials(deps.config())) {
    fail("Failed to clear credentials: " + *err);
  }
  deps.out << "Logged out.\n";
  return std::nullopt;
}

std::optional<std::string> whoami(const Deps& deps, command::Command&,
                                  const std::vector<std::string>&) {
  // Both came from the service at sign-in and are kept exactly as it gave them.
  const auto& cfg = requireSignedIn(deps);
  if (!cfg.Handle.empty()) {
    deps.out << "Handle: @" << text::sanitizeLine(cfg.Handle) << "\n";
  }
  deps.out << "Email: " << text::sanitizeLine(cfg.Email) << "\n";
  return std::nullopt;
}

}  // namespace

void addLoginCommands(command::Command& root, const Deps& deps) {
  auto& loginCmd = root.addCommand("login", "Login with email verification");
  loginCmd.stringFlag("email", 'e', "", "Email address");
  loginCmd.run = withDeps(deps, login);
  auto& logoutCmd = root.addCommand("logout", "Logout and clear stored credentials");
  logoutCmd.run = withDeps(deps, logout);
  auto& whoamiCmd = root.addCommand("whoami", "Show the currently signed-in user");
  whoamiCmd.run = withDeps(deps, whoami);
  // Signing in and out, and asking who is signed in, never stop to ask for a handle.
  for (command::Command* c : {&loginCmd, &logoutCmd, &whoamiCmd}) {
    c->marks.insert(kSkipsOnboarding);
  }
}

}  // namespace cmd
