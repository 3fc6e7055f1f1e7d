#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/internal/api/client.h"
#include "cli/internal/command/command.h"
#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/net/http.h"

namespace cmd {

// What the commands, the MCP tools, the completion functions and the board take from the
// world outside. Execute builds it once (realDeps) and hands it down; unit tests build one
// around a fake service. The members are factories, so nothing is made before it is used.
struct Deps {
  std::function<api::Client()> newClient;  // a service client for one command or tool call
  std::function<std::shared_ptr<const net::Transport>()> transport;  // storage and releases
  std::function<config::Config&()> config;  // the shared record (its Set... functions change it)
  std::function<int64_t()> now;             // Unix seconds
  std::function<dates::Date()> today;       // the local calendar date
  std::ostream& out;
  std::ostream& err;
};

// The build's endpoint over the platform transport, the configuration file, the system clock
// and the process's standard output and error.
Deps realDeps();

// A command handler that is handed the dependencies.
using DepsRunFunc = std::function<std::optional<std::string>(const Deps&, command::Command&,
                                                             const std::vector<std::string>&)>;
command::RunFunc withDeps(const Deps& deps, DepsRunFunc run);

}  // namespace cmd
