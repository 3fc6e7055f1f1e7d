#pragma once

#include <string>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/deps.h"
#include "cli/internal/config/config.h"

// The signed-in user as the account commands see them.
namespace cmd {

// The shared configuration; ends the command with "Not logged in. Run: task login" when no
// email is stored.
const config::Config& requireSignedIn(const Deps& deps);
// One authenticated call; on any failure the error line and status 1. The commands only show
// what comes back, so the reply is given ready to print (api::printable).
api::json callOrFail(const api::Client& client, const std::string& action,
                     const api::json& data = api::json::object());
// The same through a client of its own.
api::json callOrFail(const Deps& deps, const std::string& action,
                     const api::json& data = api::json::object());

}  // namespace cmd
