#pragma once

#include <cstdint>
#include <functional>
#include <istream>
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
  std::function<config::Store&()> config;  // the shared record and where it is saved
  std::function<int64_t()> now;            // Unix seconds
  std::function<dates::Date()> today;      // the local calendar date
  std::function<int()> width;              // columns available to tables
  std::istream& in;                        // answers to prompts
  std::ostream& out;
  std::ostream& err;
  // Whether `out` is a terminal, where lines redrawn in place make sense.
  std::function<bool()> outIsTerminal = [] { return false; };
};

// The build's endpoint over the platform transport, the configuration file, the system clock,
// the terminal's width and the process's standard input, output and error.
Deps realDeps();

// What `fail` throws: the message a command ends with.
struct Failure {
  std::string message;
};

// Runs `step`; a Failure it throws is printed on deps.err as an error line and ends the
// command with status 1 (command::Exit).
void reportingFailure(const Deps& deps, const std::function<void()>& step);

// A command handler that is handed the dependencies; its failures are reported as above.
using DepsRunFunc = std::function<std::optional<std::string>(const Deps&, command::Command&,
                                                             const std::vector<std::string>&)>;
command::RunFunc withDeps(const Deps& deps, DepsRunFunc run);

}  // namespace cmd
