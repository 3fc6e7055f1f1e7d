#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/command/command.h"

// Pieces the command layer's source files share; not part of its interface.
namespace command::detail {

// Go-style quoting: "lsit" with its quotes, and 'n' for a single shorthand.
std::string quote(std::string_view text);
std::string quoteChar(char c);

// A declared flag, unset: its value is the default.
Flag newFlag(const std::string& name, char shorthand, FlagKind kind,
             const std::string& defaultValue, const std::string& usage);
// The help flag every command has: -h/--help, without the shorthand when the command uses
// -h for a flag of its own.
Flag helpFlag(const Command& cmd);
// The command's flags and its help flag, sorted by name.
std::vector<const Flag*> sortedFlags(const Command& cmd, const Flag& help);
// What help shows after a flag's name for its value: "string", "strings", or nothing.
std::string flagValueName(const Flag& flag);
// The flag's usage text, with its default value when it has one.
std::string flagDescription(const Flag& flag);
// Children not hidden, sorted by name.
std::vector<const Command*> visibleChildren(const Command& cmd);
// "name\tshort help" for each visible child whose name starts with the prefix.
std::vector<std::string> childCandidates(const Command& cmd, const std::string& prefix);

struct ParseResult {
  std::vector<std::string> args;  // positional arguments, in order
  bool help = false;
  bool terminated = false;  // "--" was seen: no flags after it
  std::optional<std::string> error;
  Flag* needsValue = nullptr;  // the flag that ended the input without its value
};
// Parses flags and arguments (interspersed) into the command's flags.
ParseResult parseFlags(Command& cmd, const std::vector<std::string>& args);
// Whether this flag word is a flag of the command that takes the next word as its value.
bool takesNextArg(Command& cmd, const std::string& arg);

struct Route {
  Command* cmd = nullptr;
  std::vector<std::string> args;  // the words after the command names
  // The first positional word that named no child of a command that has children.
  std::optional<std::string> stray;
};
// Selects the command named by the leading positional words.
Route route(Command& root, const std::vector<std::string>& args);

// "unknown command ..." with close names and the pointer to help.
std::string unknownCommandMessage(const Command& cmd, const std::string& typed);
// Visible children whose names are close to the typed word.
std::vector<std::string> suggestionsFor(const Command& cmd, const std::string& typed);

// Answers `__complete`: the words typed so far, the last one being completed.
Completion complete(Command& root, const std::vector<std::string>& words);
void writeCompletion(const Completion& completion, std::ostream& out);

// Adds (or refreshes) the built-in `help` and hidden `__complete` commands of the root.
// Returns the `__complete` command.
Command& installBuiltins(Command& root, std::ostream& out);

}  // namespace command::detail
