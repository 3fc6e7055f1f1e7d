#include <set>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/text/sanitize.h"

namespace cmd {

namespace {

using Candidates = std::vector<std::string>;

// A value and its description. Each is made one line of visible text on its own, so text from
// the service can neither split a candidate in two, nor move the tab that ends the value, nor
// reach the terminal as control sequences.
std::string described(std::string_view value, std::string_view description) {
  return text::sanitizeLine(value) + "\t" + text::sanitizeLine(description);
}

// Every candidate function answers this way: whatever it found, and never file names.
command::Completion offer(Candidates candidates) {
  return {std::move(candidates), command::DirectiveNoFileComp};
}

// The reply of one action; null when the call fails in any way (not signed in, no
// connection, refused), which completion never reports.
api::json quietCall(const Deps& deps, const std::string& action,
                    const api::json& data = api::json()) {
  auto result = deps.newClient().Call(action, data);
  return result.ok() ? result.value : api::json();
}

// The open tasks ("id<Tab>title [status]"), only those whose status is in `statuses` when
// it is given.
Candidates fetchTaskCompletions(const Deps& deps,
                                const std::optional<std::set<std::string>>& statuses) {
  Candidates candidates;
  const auto reply = quietCall(deps, api::actions::kTaskList, {{"include_done", false}});
  for (const auto& task : api::AsSlice(reply)) {
    const auto status = api::str(task, "status");
    if (statuses && !statuses->count(status)) {
      continue;
    }
    candidates.push_back(
        described(api::str(task, "id"), fmt::format("{} [{}]", api::str(task, "title"), status)));
  }
  return candidates;
}

// The members of a project by email, described by their role.
Candidates memberEmails(const api::json& members) {
  Candidates candidates;
  for (const auto& member : api::AsSlice(api::AsMap(members)["members"])) {
    candidates.push_back(described(api::str(member, "email"), api::str(member, "role")));
  }
  return candidates;
}

// The members of the task's project, each by handle (when there is one) and by email; none
// when the task has no project or a call fails.
Candidates taskProjectMembers(const Deps& deps, const std::string& taskID) {
  const auto project =
      api::str(quietCall(deps, api::actions::kTaskGet, {{"id", taskID}}), "project");
  if (project.empty()) {
    return {};
  }
  Candidates candidates;
  const auto reply = quietCall(deps, api::actions::kProjectMembers, {{"id", project}});
  for (const auto& member : api::AsSlice(api::AsMap(reply)["members"])) {
    const auto handle = api::str(member, "handle");
    const auto email = api::str(member, "email");
    const auto role = api::str(member, "role");
    if (!handle.empty()) {
      candidates.push_back(described(handle, fmt::format("@{} ({}) [{}]", handle, email, role)));
    }
    candidates.push_back(described(email, role));
  }
  return candidates;
}

// A candidate function that looks only at the positional arguments typed so far.
using Candidater = std::function<Candidates(const std::vector<std::string>& args)>;
command::CompleteFunc offering(Candidater candidates) {
  return
      [candidates = std::move(candidates)](command::Command&, const std::vector<std::string>& args,
                                           const std::string&) { return offer(candidates(args)); };
}

const command::Command& rootOf(const command::Command& c) {
  const command::Command* at = &c;
  while (at->parent()) {
    at = at->parent();
  }
  return *at;
}

std::optional<std::string> printCompletionScript(const Deps& deps, command::Command& c,
                                                 const std::vector<std::string>& args) {
  const auto script = command::completionScript(rootOf(c), args[0]);
  if (!script) {
    return fmt::format("unsupported shell: {} (use bash, zsh, or fish)", args[0]);
  }
  deps.out << *script;
  return std::nullopt;
}

}  // namespace

void addCompletionCommand(command::Command& root, const Deps& deps) {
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
  completion.args = command::exactArgs(1);
  completion.validArgs = {"bash", "zsh", "fish"};
  completion.run = withDeps(deps, printCompletionScript);
  skipsPreRun(completion);
}

command::CompleteFunc completeTaskIDs(const Deps& deps) {
  return offering([&deps](const auto&) { return fetchTaskCompletions(deps, std::nullopt); });
}

command::CompleteFunc completePendingTaskIDs(const Deps& deps) {
  return offering([&deps](const auto&) {
    return fetchTaskCompletions(deps, std::set<std::string>{std::string(taskmodel::kPending)});
  });
}

command::CompleteFunc completeActiveTaskIDs(const Deps& deps) {
  return offering([&deps](const auto&) {
    return fetchTaskCompletions(deps, std::set<std::string>{std::string(taskmodel::kInProgress),
                                                            std::string(taskmodel::kOnHold)});
  });
}

command::CompleteFunc completeProjectAliases(const Deps& deps) {
  return offering([&deps](const auto&) {
    Candidates candidates;
    for (const auto& project : api::AsSlice(quietCall(deps, api::actions::kProjectList))) {
      auto alias = api::str(project, "alias");
      candidates.push_back(
          described(alias.empty() ? api::str(project, "id") : alias, api::str(project, "name")));
    }
    return candidates;
  });
}

command::CompleteFunc completeProjectMembers(const Deps& deps) {
  return offering([&deps](const std::vector<std::string>& args) {
    if (args.empty()) {
      return Candidates{};
    }
    return memberEmails(quietCall(deps, api::actions::kProjectMembers, {{"id", args[0]}}));
  });
}

command::CompleteFunc completeProjectInvites(const Deps& deps) {
  return offering([&deps](const auto&) {
    Candidates candidates;
    for (const auto& invite : api::AsSlice(quietCall(deps, api::actions::kProjectInvites))) {
      candidates.push_back(
          described(api::str(invite, "project_id"), api::str(invite, "project_name")));
    }
    return candidates;
  });
}

command::CompleteFunc completeAssigneeEmail(const Deps& deps) {
  return offering([&deps](const std::vector<std::string>& args) {
    Candidates candidates{described(taskmodel::kClear, "unassign")};
    for (const auto& [name, email] : deps.config().record().Aliases) {
      candidates.push_back(described(name, "→ " + email));
    }
    if (!args.empty()) {
      for (auto& member : taskProjectMembers(deps, args[0])) {
        candidates.push_back(std::move(member));
      }
    }
    return candidates;
  });
}

command::CompleteFunc completeAliasNames(const Deps& deps) {
  return offering([&deps](const auto&) {
    Candidates candidates;
    for (const auto& [name, email] : deps.config().record().Aliases) {
      candidates.push_back(described(name, email));
    }
    return candidates;
  });
}

command::CompleteFunc completePriority() {
  return offering([](const auto&) { return taskmodel::priorityNames(); });
}

command::CompleteFunc completeByPosition(std::vector<command::CompleteFunc> perArgument) {
  return [perArgument = std::move(perArgument)](command::Command& c,
                                                const std::vector<std::string>& args,
                                                const std::string& toComplete) {
    if (args.size() >= perArgument.size()) {
      return offer({});
    }
    return perArgument[args.size()](c, args, toComplete);
  };
}

}  // namespace cmd
