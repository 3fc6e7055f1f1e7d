/*
 * Guards for account commands: a sign-in check on the stored email, and a call wrapper that ends
 * the command with the failure's message or returns the reply ready to print.
 */
#include "cli/internal/cmd/session.h"

#include "cli/internal/cmd/cmd.h"

namespace cmd {

const config::Config& requireSignedIn(const Deps& deps) {
  const auto& cfg = deps.config().record();
  if (cfg.Email.empty()) {
    fail("Not logged in. Run: task login");
  }
  return cfg;
}

api::json callOrFail(const api::Client& client, const std::string& action, const api::json& data) {
  auto res = client.Call(action, data);
  if (!res.ok()) {
    fail(res.message());
  }
  return api::printable(res.value);
}

api::json callOrFail(const Deps& deps, const std::string& action, const api::json& data) {
  // Builds a client for this call alone, so nothing carries over between calls.
  return callOrFail(deps.newClient(), action, data);
}

}  // namespace cmd
