#include "cli/internal/cmd/deps.h"

#include <ctime>
#include <iostream>

namespace cmd {

Deps realDeps() {
  return Deps{api::newAPIClient,
              net::defaultTransport,
              config::Load,
              [] { return static_cast<int64_t>(std::time(nullptr)); },
              [] { return dates::localToday(); },
              std::cout,
              std::cerr};
}

command::RunFunc withDeps(const Deps& deps, DepsRunFunc run) {
  return [&deps, run = std::move(run)](command::Command& c, const std::vector<std::string>& args) {
    return run(deps, c, args);
  };
}

}  // namespace cmd
