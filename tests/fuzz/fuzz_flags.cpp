// The command-line parser on any arguments (one per line of the input): parsing, argument
// rules, help and the completion protocol, over a tree with every kind of flag. A failure
// always says why.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/internal/command/command.h"

namespace {

// Gives three completion candidates, each with a tab-separated second part: a fixed one, the word
// being completed, and the argument count as text, so the completion output depends on the fuzzed
// input.
command::Completion candidates(command::Command&, const std::vector<std::string>& args,
                               const std::string& word) {
  return {{"one\tfirst", word + "\tas typed", std::to_string(args.size())}};
}

// Built anew for each input so that flag values parsed from one input cannot carry into the next.
std::unique_ptr<command::Command> newTree() {
  auto root = std::make_unique<command::Command>("prog", "A program");
  auto ok = [](command::Command&, const std::vector<std::string>&) {
    return std::optional<std::string>();
  };
  auto& add = root->addCommand("add [title]", "Add a thing");
  add.args = command::exactArgs(1);
  add.stringFlag("project", 'p', "", "Project");
  add.stringFlag("priority", 0, "medium", "Priority");
  add.boolFlag("all", 'a', "Everything");
  add.stringListFlag("tag", 't', "Tags");
  add.flagCompletion("project", candidates);
  add.completeArgs = candidates;
  add.run = ok;
  auto& group = root->addCommand("group", "A group");
  auto& leaf = group.addCommand("leaf [a] [b]", "A leaf");
  leaf.args = command::maximumNArgs(2);
  leaf.validArgs = {"bash", "zsh", "fish"};
  // Fails with "refused" when given no arguments, so a command's own failure is exercised besides
  // the parser's.
  leaf.run = [](command::Command&, const std::vector<std::string>& args) {
    return args.empty() ? std::optional<std::string>("refused") : std::nullopt;
  };
  auto& many = root->addCommand("many <x>", "At least one");
  many.args = command::minimumNArgs(1);
  many.hidden = true;
  many.run = ok;
  root->persistentPreRun = [](command::Command&, const std::vector<std::string>&) {};
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  // Each '\n' ends an argument and the remainder is always pushed: empty input gives one empty
  // argument, and "a\n" gives "a" and "".
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  auto root = newTree();
  std::ostringstream out;
  std::ostringstream err;
  int status = command::execute(*root, args, out, err);
  // Any failing status must come with a message on err.
  if (status != 0 && err.str().empty()) {
    __builtin_trap();
  }
  return 0;
}
