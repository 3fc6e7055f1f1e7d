#include <ostream>

#include "cli/internal/command/internal.h"

namespace command::detail {

namespace {

// Nothing sensible can follow (a word that names no command, a malformed flag): no
// candidates, and no file names either, since no command here takes files there.
Completion nothing() {
  return {};
}

std::vector<std::string> withPrefix(const std::vector<std::string>& values,
                                    const std::string& prefix) {
  std::vector<std::string> kept;
  for (const auto& value : values) {
    if (value.starts_with(prefix)) {
      kept.push_back(value);
    }
  }
  return kept;
}

// A flag's own candidates; without a function the shell may fall back to its default.
Completion flagValues(Command& cmd, Flag& flag, const std::vector<std::string>& args,
                      const std::string& toComplete) {
  if (!flag.complete) {
    return {{}, DirectiveDefault};
  }
  return flag.complete(cmd, args, toComplete);
}

// "--name=value" typed as one word: the flag's candidates, each with the "--name=" part.
Completion attachedFlagValues(Command& cmd, const std::vector<std::string>& args,
                              const std::string& toComplete) {
  const size_t eq = toComplete.find('=');
  Flag* flag = cmd.findFlag(toComplete.substr(2, eq - 2));
  if (!flag || flag->kind == FlagKind::Bool) {
    return nothing();
  }
  Completion completion = flagValues(cmd, *flag, args, toComplete.substr(eq + 1));
  for (auto& candidate : completion.candidates) {
    candidate.insert(0, toComplete.substr(0, eq + 1));
  }
  return completion;
}

// Flag names: "--name\tusage" and "-n\tusage", those that start with what was typed. A flag
// already given is left out unless it may be repeated.
Completion flagNames(const Command& cmd, const std::string& toComplete) {
  const Flag help = helpFlag(cmd);
  std::vector<std::string> candidates;
  for (const Flag* flag : sortedFlags(cmd, help)) {
    if (flag->changed && flag->kind != FlagKind::StringList) {
      continue;
    }
    std::vector<std::string> forms{"--" + flag->name};
    if (flag->shorthand) {
      forms.push_back(std::string{'-', flag->shorthand});
    }
    for (const auto& form : withPrefix(forms, toComplete)) {
      candidates.push_back(flag->usage.empty() ? form : form + "\t" + flag->usage);
    }
  }
  return {candidates, DirectiveNoFileComp};
}

// Positional candidates: subcommands for a command that has them, else the fixed values
// (first argument only) or the command's own function.
Completion argValues(Command& cmd, const std::vector<std::string>& args,
                     const std::string& toComplete) {
  if (!cmd.commands().empty()) {
    return args.empty() ? Completion{childCandidates(cmd, toComplete)} : nothing();
  }
  if (!cmd.validArgs.empty() && args.empty()) {
    return {withPrefix(cmd.validArgs, toComplete)};
  }
  if (cmd.completeArgs) {
    return cmd.completeArgs(cmd, args, toComplete);
  }
  if (!cmd.validArgs.empty()) {
    return nothing();
  }
  return {{}, DirectiveDefault};
}

}  // namespace

Completion complete(Command& root, const std::vector<std::string>& words) {
  std::vector<std::string> typed = words;
  const std::string toComplete = typed.empty() ? "" : typed.back();
  if (!typed.empty()) {
    typed.pop_back();
  }

  Route target = route(root, typed);
  Command& cmd = *target.cmd;
  if (target.stray) {
    return nothing();
  }
  ParseResult parsed = parseFlags(cmd, target.args);
  if (parsed.needsValue) {
    return flagValues(cmd, *parsed.needsValue, parsed.args, toComplete);
  }
  if (parsed.error) {
    return nothing();
  }
  if (!parsed.terminated && toComplete.starts_with("--") &&
      toComplete.find('=') != std::string::npos) {
    return attachedFlagValues(cmd, parsed.args, toComplete);
  }
  if (!parsed.terminated && toComplete.starts_with("-")) {
    return flagNames(cmd, toComplete);
  }
  return argValues(cmd, parsed.args, toComplete);
}

void writeCompletion(const Completion& completion, std::ostream& out) {
  for (const auto& candidate : completion.candidates) {
    out << candidate << "\n";
  }
  out << ":" << completion.directive << "\n";
}

}  // namespace command::detail
