
/*
 * Implements the "project" subcommands: each handler sends one service action through callOrFail,
 * with ids and emails taken from positional arguments, and prints the reply through the formatters
 * in project/format.h. addProjectCommands builds the subcommands from one table of usage, help,
 * argument rule, completion and handler, then attaches flags and long help to single subcommands
 * by looking them up by name. Deleting, leaving and removing a member ask for confirmation first,
 * and a refusal returns without calling the service.
 */
#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/project/format.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/cmd/session.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

using Args = std::vector<std::string>;
using Result = std::optional<std::string>;
namespace actions = api::actions;

// exactArgs(1) guarantees args[0].
Result addProject(const Deps& deps, command::Command& c, const Args& args) {
  api::json data = {{"name", args[0]}};
  // An empty flag counts as not given, so no alias is sent.
  if (auto alias = c.getString("alias"); !alias.empty()) {
    data["alias"] = alias;
  }
  deps.out << project::formatCreatedProject(callOrFail(deps, actions::kProjectAdd, data));
  return std::nullopt;
}

Result listProjects(const Deps& deps, command::Command&, const Args&) {
  deps.out << project::formatProjectList(callOrFail(deps, actions::kProjectList), deps.width());
  return std::nullopt;
}

Result editProject(const Deps& deps, command::Command& c, const Args& args) {
  api::json data = {{"id", args[0]}};
  if (auto name = c.getString("name"); !name.empty()) {
    data["name"] = name;
  }
  if (auto alias = c.getString("alias"); !alias.empty()) {
    data["alias"] = alias;
  }
  // Only the id in the payload means neither --name nor --alias was given; the command exits with
  // status 1 without calling the service.
  if (data.size() == 1) {
    deps.out << ui::WarnStyle.render("No changes specified.") << "\n";
    throw command::Exit{1};
  }
  deps.out << project::formatUpdatedProject(callOrFail(deps, actions::kProjectEdit, data));
  return std::nullopt;
}

Result removeProject(const Deps& deps, command::Command& c, const Args& args) {
  // --force skips the prompt; otherwise anything but a first word of y or Y, including end of
  // input, cancels.
  if (!c.getBool("force") && !confirm(deps, fmt::format("Delete project '{}'?", args[0]))) {
    return std::nullopt;
  }
  callOrFail(deps, actions::kProjectDelete, {{"id", args[0]}});
  deps.out << ui::SuccessStyle.render("Deleted project:") << " " << args[0] << "\n";
  return std::nullopt;
}

Result shareProject(const Deps& deps, command::Command&, const Args& args) {
  // A bare word becomes "@word", while text holding '@' goes as typed.
  const std::string recipient = project::shareRecipient(args[1]);
  // The recipient is sent in the "email" field even when it is a handle.
  auto reply = callOrFail(deps, actions::kProjectShare, {{"id", args[0]}, {"email", recipient}});
  deps.out << project::formatShared(reply, recipient);
  return std::nullopt;
}

Result joinProject(const Deps& deps, command::Command&, const Args& args) {
  deps.out << project::formatJoined(callOrFail(deps, actions::kProjectJoin, {{"id", args[0]}}));
  return std::nullopt;
}

// Declining has no confirmation step.
Result declineInvitation(const Deps& deps, command::Command&, const Args& args) {
  callOrFail(deps, actions::kProjectDecline, {{"id", args[0]}});
  deps.out << project::checkLine("Invitation declined");
  return std::nullopt;
}

Result leaveProject(const Deps& deps, command::Command&, const Args& args) {
  // Leaving always asks, having no --force flag.
  if (!confirm(deps, fmt::format("Leave project '{}'?", args[0]))) {
    return std::nullopt;
  }
  callOrFail(deps, actions::kProjectLeave, {{"id", args[0]}});
  deps.out << project::checkLine("Left project " + args[0]);
  return std::nullopt;
}

Result listMembers(const Deps& deps, command::Command&, const Args& args) {
  deps.out << project::formatMembers(callOrFail(deps, actions::kProjectMembers, {{"id", args[0]}}),
                                     deps.width());
  return std::nullopt;
}

Result removeMember(const Deps& deps, command::Command&, const Args& args) {
  // args[1] is the member's email and args[0] the project.
  if (!confirm(deps, fmt::format("Remove {} from project '{}'?", args[1], args[0]))) {
    return std::nullopt;
  }
  callOrFail(deps, actions::kProjectRemove, {{"id", args[0]}, {"email", args[1]}});
  deps.out << project::checkLine("Removed " + args[1] + " from project");
  return std::nullopt;
}

Result listInvitations(const Deps& deps, command::Command&, const Args&) {
  deps.out << project::formatInvitations(callOrFail(deps, actions::kProjectInvites), deps.width());
  return std::nullopt;
}

}  // namespace

void addProjectCommands(command::Command& root, const Deps& deps) {
  auto& project = root.addCommand("project", "Manage projects");

  // One row of the subcommand table; a null complete leaves argument completion unset.
  struct Sub {
    const char* use;
    const char* help;
    command::ArgRule args;
    command::CompleteFunc complete;
    DepsRunFunc run;
  };
  const Sub subs[] = {
      {"add [name]", "Add a new project", command::exactArgs(1), nullptr, addProject},
      {"list", "List all projects", command::anyArgs(), nullptr, listProjects},
      {"edit [project_id]", "Edit a project", command::exactArgs(1), completeProjectAliases(deps),
       editProject},
      {"rm [project_id]", "Remove a project", command::exactArgs(1), completeProjectAliases(deps),
       removeProject},
      {"share [project] [email or @handle]", "Share a project with someone", command::exactArgs(2),
       completeByPosition({completeProjectAliases(deps)}), shareProject},
      {"join [project_id]", "Accept a project invitation", command::exactArgs(1),
       completeProjectInvites(deps), joinProject},
      {"decline [project_id]", "Decline a project invitation", command::exactArgs(1),
       completeProjectInvites(deps), declineInvitation},
      {"leave [project]", "Leave a shared project", command::exactArgs(1),
       completeProjectAliases(deps), leaveProject},
      {"members [project]", "List project members", command::exactArgs(1),
       completeProjectAliases(deps), listMembers},
      {"remove [project] [email]", "Remove a member from a project", command::exactArgs(2),
       completeByPosition({completeProjectAliases(deps), completeProjectMembers(deps)}),
       removeMember},
      {"invites", "List pending invitations for you", command::anyArgs(), nullptr, listInvitations},
  };
  // Each row becomes a subcommand whose handler is wrapped with the shared deps.
  for (const auto& s : subs) {
    auto& c = project.addCommand(s.use, s.help);
    c.args = s.args;
    c.completeArgs = s.complete;
    c.run = withDeps(deps, s.run);
  }
  // Done after the loop because these belong to single subcommands rather than the table.
  project.findChild("share")->longHelp = "Share a project with a collaborator by email or @handle.";
  project.findChild("add")->stringFlag("alias", 'a', "", "Short alias for the project");
  auto& edit = *project.findChild("edit");
  edit.stringFlag("name", 'n', "", "New project name");
  edit.stringFlag("alias", 'a', "", "New alias");
  // Only rm has --force; leave and remove always confirm.
  project.findChild("rm")->boolFlag("force", 'f', "Skip confirmation");
}

}  // namespace cmd
