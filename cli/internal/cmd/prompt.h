#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/cmd/deps.h"

namespace cmd {

// Writes the prompt on deps.out (no line break) and reads one line from deps.in; the line
// without surrounding white space, or nullopt at the end of input.
std::optional<std::string> ask(const Deps& deps, std::string_view prompt);
// The same, with the end of input read as an empty answer.
std::string answer(const Deps& deps, std::string_view prompt);
// Says where the one-time code went and asks for it; an empty answer ends the command with
// "Code is required".
std::string askMailedCode(const Deps& deps, const std::string& address);

}  // namespace cmd
