/*
 * Builds the production dependencies, and the wrappers that turn a thrown Failure into an error
 * line on deps.err and exit status 1.
 */
#include "cli/internal/cmd/deps.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

Deps realDeps() {
  auto transport = net::defaultTransport;
  auto store = config::fileStore;
  // Each newClient call builds a fresh client from a new transport and the record as the store
  // holds it at that moment.
  return Deps{[transport, store] { return api::newAPIClient(transport(), store().record()); },
              transport,
              store,
              [] { return static_cast<int64_t>(std::time(nullptr)); },
              [] { return dates::localToday(); },
              ui::termWidth,
              std::cin,
              std::cout,
              std::cerr,
              [] { return platform::isTerminal(fileno(stdout)); }};
}

void reportingFailure(const Deps& deps, const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    deps.err << ui::errorLine(failure.message) << std::flush;
    throw command::Exit{1};
  }
}

command::RunFunc withDeps(const Deps& deps, DepsRunFunc run) {
  return [&deps, run = std::move(run)](command::Command& c, const std::vector<std::string>& args) {
    std::optional<std::string> error;
    // An error the handler returns passes through unchanged; only a thrown Failure is printed
    // here, and Exit then ends the command.
    reportingFailure(deps, [&] { error = run(deps, c, args); });
    return error;
  };
}

}  // namespace cmd
