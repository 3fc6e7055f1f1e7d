#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addCompletionCommand(command::Command& root) {
  auto& completion =
      root.addCommand("completion [bash|zsh|fish]", "Generate shell completion scripts");
  completion.longHelp =
      "Generate shell completion scripts for bash, zsh, or fish.\n\n"
      "  bash:\n"
      "    task completion bash > ~/.local/share/bash-completion/completions/task\n\n"
      "  zsh:\n"
      "    task completion zsh > ~/.zfunc/_task\n"
      "    # Then add: fpath=(~/.zfunc $fpath) and compinit in .zshrc\n\n"
      "  fish:\n"
      "    task completion fish > ~/.config/fish/completions/task.fish";
  completion.args = command::ExactArgs(1);
  completion.validArgs = {"bash", "zsh", "fish"};
  completion.run = notBuilt;
}

namespace {
command::Completion noCandidates() {
  return {{}, command::DirectiveNoFileComp};
}
}  // namespace

command::Completion completeTaskIDs(command::Command&, const std::vector<std::string>&,
                                    const std::string&) {
  return noCandidates();
}
command::Completion completePendingTaskIDs(command::Command&, const std::vector<std::string>&,
                                           const std::string&) {
  return noCandidates();
}
command::Completion completeActiveTaskIDs(command::Command&, const std::vector<std::string>&,
                                          const std::string&) {
  return noCandidates();
}
command::Completion completeProjectAliases(command::Command&, const std::vector<std::string>&,
                                           const std::string&) {
  return noCandidates();
}
command::Completion completeProjectMembers(command::Command&, const std::vector<std::string>&,
                                           const std::string&) {
  return noCandidates();
}
command::Completion completeProjectInvites(command::Command&, const std::vector<std::string>&,
                                           const std::string&) {
  return noCandidates();
}
command::Completion completeAssigneeEmail(command::Command&, const std::vector<std::string>&,
                                          const std::string&) {
  return noCandidates();
}
command::Completion completeAliasNames(command::Command&, const std::vector<std::string>&,
                                       const std::string&) {
  return noCandidates();
}
command::Completion completePriority(command::Command&, const std::vector<std::string>&,
                                     const std::string&) {
  return noCandidates();
}

command::CompleteFunc completeByPosition(std::vector<command::CompleteFunc> perArgument) {
  return [perArgument = std::move(perArgument)](command::Command& c,
                                                const std::vector<std::string>& args,
                                                const std::string& toComplete) {
    if (args.size() >= perArgument.size())
      return noCandidates();
    return perArgument[args.size()](c, args, toComplete);
  };
}

}  // namespace cmd
