#include <optional>
#include <string>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/serve/tools.h"
#include "cli/internal/mcp/server.h"

namespace cmd {

namespace {

std::optional<std::string> runMCPServer() {
  mcp::Server server("task-manager", std::string(buildinfo::Version()));
  for (const MCPTool& entry : {
           mcpListTasks(),      mcpAddTask(),      mcpStartTask(),    mcpHoldTask(),
           mcpCompleteTask(),   mcpShowTask(),     mcpEditTask(),     mcpRemoveTask(),
           mcpListProjects(),   mcpAddProject(),   mcpShareProject(), mcpProjectMembers(),
           mcpProjectInvites(), mcpSetProfile(),   mcpListFiles(),    mcpUploadFile(),
           mcpGetFileURL(),     mcpDownloadFile(), mcpDeleteFile(),
       }) {
    server.AddTool(entry.tool, entry.handler);
  }
  return mcp::ServeStdio(server);
}

}  // namespace

void addServeCommand(command::Command& root) {
  auto& serve = root.addCommand("serve", "Start MCP server for Claude Code integration");
  serve.longHelp =
      "Starts a Model Context Protocol (MCP) server over stdio, exposing task management tools "
      "to AI assistants like Claude Code.";
  serve.run = [](command::Command&, const std::vector<std::string>&) { return runMCPServer(); };
}

}  // namespace cmd
