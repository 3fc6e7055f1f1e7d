#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addProjectCommands(command::Command& root) {
  auto& project = root.addCommand("project", "Manage projects");

  struct Sub {
    const char* use;
    const char* help;
    command::ArgRule args;
    command::CompleteFunc complete;
  };
  const Sub subs[] = {
      {"add [name]", "Add a new project", command::ExactArgs(1), nullptr},
      {"list", "List all projects", command::AnyArgs(), nullptr},
      {"edit [project_id]", "Edit a project", command::ExactArgs(1), completeProjectAliases},
      {"rm [project_id]", "Remove a project", command::ExactArgs(1), completeProjectAliases},
      {"share [project] [email or @handle]", "Share a project with someone", command::ExactArgs(2),
       completeByPosition({completeProjectAliases})},
      {"join [project_id]", "Accept a project invitation", command::ExactArgs(1),
       completeProjectInvites},
      {"decline [project_id]", "Decline a project invitation", command::ExactArgs(1),
       completeProjectInvites},
      {"leave [project]", "Leave a shared project", command::ExactArgs(1), completeProjectAliases},
      {"members [project]", "List project members", command::ExactArgs(1), completeProjectAliases},
      {"remove [project] [email]", "Remove a member from a project", command::ExactArgs(2),
       completeByPosition({completeProjectAliases, completeProjectMembers})},
      {"invites", "List pending invitations for you", command::AnyArgs(), nullptr},
  };
  for (const auto& s : subs) {
    auto& c = project.addCommand(s.use, s.help);
    c.args = s.args;
    c.completeArgs = s.complete;
    c.run = notBuilt;
  }
  project.findChild("share")->longHelp = "Share a project with a collaborator by email or @handle.";
}

}  // namespace cmd
