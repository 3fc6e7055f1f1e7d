/*
 * Passes arguments and variables on as the system gives them, with no re-encoding.
 */
#include "cli/internal/platform/environment.h"

#include <cstdlib>

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // An argc of 0 or 1 leaves nothing after the name.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace platform
