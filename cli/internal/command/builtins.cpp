#include <ostream>

#include "cli/internal/command/internal.h"

namespace command::detail {

namespace {

// The root's child of that name, added when missing. Each `execute` binds the built-ins to its
// own streams again, so a tree may be run more than once.
Command& child(Command& root, const std::string& use, const std::string& shortHelp) {
  if (Command* existing = root.findChild(use.substr(0, use.find(' ')))) {
    return *existing;
  }
  return root.addCommand(use, shortHelp);
}

// The command a path of names leads to from `from`; nullptr when a name is unknown.
Command* commandAt(Command& from, const std::vector<std::string>& path) {
  Command* cmd = &from;
  for (const auto& name : path) {
    cmd = cmd->findChild(name);
    if (!cmd) {
      return nullptr;
    }
  }
  return cmd;
}

void installHelp(Command& root, std::ostream& out) {
  Command& help = child(root, "help [command]", "Help about any command");
  help.longHelp = "Help provides help for any command in the application.\nType \"" +
                  root.commandPath() + " help [path to command]\" for full details.";
  help.run = [&root, &out](Command&,
                           const std::vector<std::string>& path) -> std::optional<std::string> {
    Command* topic = commandAt(root, path);
    if (!topic) {
      std::string words;
      for (const auto& word : path) {
        words += (words.empty() ? "" : " ") + word;
      }
      return "unknown help topic " + quote(words);
    }
    out << topic->helpText();
    return std::nullopt;
  };
  help.completeArgs = [&root](Command&, const std::vector<std::string>& path,
                              const std::string& toComplete) -> Completion {
    Command* at = commandAt(root, path);
    return {at ? childCandidates(*at, toComplete) : std::vector<std::string>{}};
  };
}

}  // namespace

Command& installBuiltins(Command& root, std::ostream& out) {
  installHelp(root, out);
  Command& complete = child(root, "__complete", "Request shell completion candidates");
  complete.hidden = true;
  complete.run = [&root, &out](Command&, const std::vector<std::string>& words) {
    writeCompletion(detail::complete(root, words), out);
    return std::optional<std::string>{};
  };
  return complete;
}

}  // namespace command::detail

namespace command {

void installBuiltins(Command& root, std::ostream& out) {
  detail::installBuiltins(root, out);
}

}  // namespace command
