#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A small command-line layer: a tree of commands with flags, argument rules, help, hooks and
// the hidden `__complete` command that shell completion scripts drive. Knows nothing about
// what the commands do.
namespace command {

// Completion directives (bit flags) printed as ":<n>" after the candidates.
enum Directive : int {
  DirectiveDefault = 0,
  DirectiveError = 1,
  DirectiveNoSpace = 2,
  DirectiveNoFileComp = 4,
  DirectiveFilterFileExt = 8,
  DirectiveFilterDirs = 16,
  DirectiveKeepOrder = 32,
};

class Command;

// Candidates are "value" or "value\tdescription".
struct Completion {
  std::vector<std::string> candidates;
  int directive = DirectiveNoFileComp;
};
using CompleteFunc = std::function<Completion(Command& cmd, const std::vector<std::string>& args,
                                              const std::string& toComplete)>;

enum class FlagKind {
  String,
  Bool,        // --flag, --flag=true, --flag=false
  StringList,  // repeatable; each value split by comma-separated-values rules
};

struct Flag {
  std::string name;
  char shorthand = 0;  // 0 = none
  FlagKind kind = FlagKind::String;
  std::string defaultValue;
  std::string usage;
  CompleteFunc complete;
  // Filled by parsing.
  bool changed = false;
  std::string value;                // String and Bool ("true"/"false")
  std::vector<std::string> values;  // StringList
};

struct ArgRule {
  enum class Kind { Any, Exact, AtMost, AtLeast };
  Kind kind = Kind::Any;
  int n = 0;
};
inline ArgRule anyArgs() {
  return {};
}
inline ArgRule exactArgs(int n) {
  return {ArgRule::Kind::Exact, n};
}
inline ArgRule maximumNArgs(int n) {
  return {ArgRule::Kind::AtMost, n};
}
inline ArgRule minimumNArgs(int n) {
  return {ArgRule::Kind::AtLeast, n};
}
// The rule's message for a given number of arguments; nullopt when they satisfy it.
std::optional<std::string> checkArgs(const ArgRule& rule, int given);

// A handler returns an error message (printed as "Error: " + message + usage, status 1), or
// nullopt on success.
using RunFunc =
    std::function<std::optional<std::string>(Command& cmd, const std::vector<std::string>& args)>;
using HookFunc = std::function<void(Command& cmd, const std::vector<std::string>& args)>;

// Thrown by a handler (or anything it calls) that has printed its own message and wants the
// process to end now with this status. `execute` catches it; no post-run hook runs.
struct Exit {
  int code = 1;
};

class Command {
 public:
  Command(std::string use, std::string shortHelp);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string use;        // "show [task_id]": the first word is the name
  std::string shortHelp;  // one line
  std::string longHelp;   // optional
  ArgRule args;
  bool hidden = false;                 // left out of help listings
  std::vector<std::string> validArgs;  // fixed candidates for the first argument
  RunFunc run;                         // none: a group, which prints its help
  HookFunc persistentPreRun;           // runs before the handler of this command and descendants
  HookFunc persistentPostRun;          // runs after a handler that succeeded
  CompleteFunc completeArgs;           // candidates for positional arguments
  std::set<std::string> marks;         // what the program says of the command; never read here

  // Adds a child and returns it.
  Command& addCommand(std::string use, std::string shortHelp);

  // Flag declarations (local to this command).
  Flag& stringFlag(const std::string& name, char shorthand, const std::string& defaultValue,
                   const std::string& usage);
  Flag& boolFlag(const std::string& name, char shorthand, const std::string& usage);
  Flag& stringListFlag(const std::string& name, char shorthand, const std::string& usage);
  void flagCompletion(const std::string& name, CompleteFunc fn);

  // Flag values after parsing.
  std::string getString(const std::string& name) const;
  bool getBool(const std::string& name) const;
  std::vector<std::string> getStringList(const std::string& name) const;
  // Whether the flag was given on the command line, whatever its value.
  bool changed(const std::string& name) const;

  std::string name() const;
  std::string commandPath() const;  // "task project add"
  Command* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Command>>& commands() const { return children_; }
  const std::deque<Flag>& flags() const { return flags_; }
  Command* findChild(const std::string& name) const;
  Flag* findFlag(const std::string& name);
  Flag* findShorthand(char c);

  // "Usage:" block with flags, as printed after an error.
  std::string usageText() const;
  // Long (or short) help followed by the usage text.
  std::string helpText() const;

 private:
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::deque<Flag> flags_;  // stable addresses as flags are added
};

// Splits one flag value by comma-separated-values rules (a quoted field may hold a comma).
// nullopt when the value is not valid CSV (e.g. an unterminated quote).
std::optional<std::vector<std::string>> splitCSV(const std::string& value);

// The completion script of a shell ("bash", "zsh" or "fish", exactly) for the tree: it asks
// the program's `__complete` for candidates at each Tab. nullopt for any other shell.
std::optional<std::string> completionScript(const Command& root, const std::string& shell);

// Adds the built-in `help` and hidden `__complete` commands to the root when missing, bound to
// `out` (`execute` does so too, with its own stream), so that a program may mark them.
void installBuiltins(Command& root, std::ostream& out);

// Runs the tree on the arguments (program name excluded): parses, validates, runs hooks and
// the handler, and serves `help` and `__complete`. Help goes to `out`; errors to `err`.
// Returns the exit status.
int execute(Command& root, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

}  // namespace command
