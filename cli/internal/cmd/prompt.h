#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cmd {

// Writes the prompt on standard output (no line break) and reads one line; the line without
// surrounding white space, or nullopt at the end of input.
std::optional<std::string> ask(std::string_view prompt);
// The same, with the end of input read as an empty answer.
std::string answer(std::string_view prompt);
// Says where the one-time code went and asks for it; an empty answer ends the command with
// "Code is required".
std::string askMailedCode(const std::string& address);

}  // namespace cmd
