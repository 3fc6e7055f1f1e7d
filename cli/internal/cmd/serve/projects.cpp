/*
 * Provides the MCP tools for projects, invitations and the user's handle, and the text renderers
 * for their replies. Each tool declares its parameters and builds a request object from the
 * checked arguments. It runs one API action through callAction, and a renderer turns the reply
 * into the text the assistant reads. list_projects and project_invites take no parameters and send
 * an empty object. The other tools go through checkedTool, which rejects a call missing a required
 * value before any request is made. The renderers fall back to a fixed sentence when a reply has
 * nothing to list.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/serve/tools.h"

namespace cmd::serve {

namespace {

using mcp::stringParam;

std::string memberLine(const json& member) {
  // With a handle, the line shows "@handle", the email in parentheses and the role in brackets;
  // without one, just the email and the role in parentheses. Both are indented two spaces under
  // their heading.
  std::string handle = api::str(member, "handle");
  if (handle.empty()) {
    return fmt::format("  {} ({})", api::str(member, "email"), api::str(member, "role"));
  }
  return fmt::format("  @{} ({}) [{}]", handle, api::str(member, "email"),
                     api::str(member, "role"));
}

}  // namespace

std::string listProjectsText(const std::vector<json>& projects) {
  // Each project becomes "id | name | alias:x", with "-" standing in for an empty alias.
  return linesOr(projects, "No projects found.", [](const json& project) {
    std::string alias = api::str(project, "alias");
    return fmt::format("{} | {} | alias:{}", api::str(project, "id"), api::str(project, "name"),
                       alias.empty() ? "-" : alias);
  });
}

std::string addProjectText(const json& project) {
  std::string alias = api::str(project, "alias");
  // An empty alias falls back to the project's id, so the parentheses are never empty.
  return fmt::format("Created project: {} (alias: {})", api::str(project, "name"),
                     alias.empty() ? api::str(project, "id") : alias);
}

std::string projectMembersText(const json& reply) {
  std::vector<std::string> lines;
  // Each section, with its heading, appears only when its list is non-empty, so invites are shown
  // even for a project with no listed members.
  if (auto members = api::AsSlice(api::field(reply, "members")); !members.empty()) {
    lines.push_back("Members:");
    for (const json& member : members) {
      lines.push_back(memberLine(member));
    }
  }
  if (auto invites = api::AsSlice(api::field(reply, "invites")); !invites.empty()) {
    lines.push_back("Pending invites:");
    for (const json& invite : invites) {
      lines.push_back(fmt::format("  {} (invited by {})", api::str(invite, "email"),
                                  api::str(invite, "invited_by")));
    }
  }
  // "No members found." appears only when both lists are empty.
  return lines.empty() ? "No members found." : fmt::format("{}", fmt::join(lines, "\n"));
}

std::string projectInvitesText(const std::vector<json>& invites) {
  // One line per invitation: project id, project name and who sent it.
  return linesOr(invites, "No pending invitations.", [](const json& invite) {
    return fmt::format("{} | {} | invited by {}", api::str(invite, "project_id"),
                       api::str(invite, "project_name"), api::str(invite, "invited_by"));
  });
}

MCPTool mcpListProjects(const Deps& deps) {
  // The tool has no parameters; its handler ignores the arguments and sends an empty object.
  return {mcp::Tool("list_projects", "List all projects"), [&deps](const json&) {
            return callAction(
                deps, api::actions::kProjectList, json::object(),
                [](const json& reply) { return listProjectsText(api::AsSlice(reply)); });
          }};
}

MCPTool mcpAddProject(const Deps& deps) {
  mcp::Tool tool("add_project", "Create a new project",
                 {stringParam("name", "Project name").required(),
                  stringParam("alias", "Short alias for the project (used in commands)")});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs& args) {
    // name is required; alias is added only when given as a non-empty string.
    json data = {{"name", required[0]}};
    args.copyTexts({"alias"}, data);
    return callAction(deps, api::actions::kProjectAdd, data,
                      [](const json& reply) { return addProjectText(api::AsMap(reply)); });
  });
}

MCPTool mcpShareProject(const Deps& deps) {
  mcp::Tool tool("share_project", "Share a project with a collaborator by email.",
                 {stringParam("id", "Project alias or ID").required(),
                  stringParam("email", "Email of the person to share with").required()});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs&) {
    // The email shown comes from the request, and the project name from the reply.
    const std::string& email = required[1];
    return callAction(deps, api::actions::kProjectShare, {{"id", required[0]}, {"email", email}},
                      [email](const json& reply) {
                        return fmt::format("Invitation sent to {} for project {}", email,
                                           api::str(reply, "project_name"));
                      });
  });
}

MCPTool mcpProjectMembers(const Deps& deps) {
  mcp::Tool tool("project_members", "List members and pending invites for a project",
                 {stringParam("id", "Project alias or ID").required()});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs&) {
    // projectMembersText takes the raw reply, since it reads both the members and the invites
    // fields itself.
    return callAction(deps, api::actions::kProjectMembers, {{"id", required[0]}},
                      projectMembersText);
  });
}

MCPTool mcpProjectInvites(const Deps& deps) {
  return {mcp::Tool("project_invites", "List pending project invitations for the current user"),
          [&deps](const json&) {
            // Like list_projects, this sends an empty object and ignores any arguments.
            return callAction(
                deps, api::actions::kProjectInvites, json::object(),
                [](const json& reply) { return projectInvitesText(api::AsSlice(reply)); });
          }};
}

MCPTool mcpSetProfile(const Deps& deps) {
  mcp::Tool tool(
      "set_profile",
      "Set or change the user's global handle (like @tovi). Handles are unique and used for "
      "assigning tasks.",
      {stringParam("handle", "The handle to set (lowercase, letters/numbers/hyphens, 2-20 chars)")
           .required()});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs&) {
    // The handle's format rules are stated only in the description and are not checked here; the
    // reply's handle is echoed back with "@".
    return callAction(
        deps, api::actions::kUserSetHandle, {{"handle", required[0]}},
        [](const json& reply) { return "Handle set: @" + api::str(reply, "handle"); });
  });
}

}  // namespace cmd::serve
