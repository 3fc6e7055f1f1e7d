#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/cmd/deps.h"

// The prompts every command shares.
namespace cmd {

// Reads one line (the one reader every prompt shares); nullopt at the end of input.
std::optional<std::string> readLine(std::istream& in);
// Writes the prompt on deps.out (no line break) and reads one line from deps.in; the line
// without surrounding white space, or nullopt at the end of input.
std::optional<std::string> ask(const Deps& deps, std::string_view prompt);
// The same, with the end of input read as an empty answer.
std::string answer(const Deps& deps, std::string_view prompt);
// Writes the prompt, a space and "[y/N] " on deps.out and reads one line from deps.in; true
// only when its first word is exactly "y" or "Y".
bool confirm(const Deps& deps, const std::string& prompt);
// Says where the one-time code went and asks for it; an empty answer ends the command with
// "Code is required".
std::string askMailedCode(const Deps& deps, const std::string& address);

}  // namespace cmd
