/*
 * Runs the MCP server behind the "serve" subcommand. runMCPServer builds a server named
 * "task-manager" with the build's version, registers each task, project, profile and file tool
 * built from the shared Deps, and serves over standard input and output. addServeCommand wires it
 * in as a subcommand.
 */
#include <optional>
#include <string>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/serve/tools.h"
#include "cli/internal/mcp/server.h"

namespace cmd {

namespace {

std::optional<std::string> runMCPServer(const Deps& deps) {
  mcp::Server server("task-manager", std::string(buildinfo::Version()));
  // Each tool factory keeps a reference to deps, so deps must outlive the server.
  for (const serve::MCPTool& entry : {
           serve::mcpListTasks(deps),      serve::mcpAddTask(deps),
           serve::mcpStartTask(deps),      serve::mcpHoldTask(deps),
           serve::mcpCompleteTask(deps),   serve::mcpShowTask(deps),
           serve::mcpEditTask(deps),       serve::mcpRemoveTask(deps),
           serve::mcpListProjects(deps),   serve::mcpAddProject(deps),
           serve::mcpShareProject(deps),   serve::mcpProjectMembers(deps),
           serve::mcpProjectInvites(deps), serve::mcpSetProfile(deps),
           serve::mcpListFiles(deps),      serve::mcpUploadFile(deps),
           serve::mcpGetFileURL(deps),     serve::mcpDownloadFile(deps),
           serve::mcpDeleteFile(deps),
       }) {
    server.addTool(entry.tool, entry.run);
  }
  // The stdio session's result becomes the command's result.
  return mcp::serveStdio(server);
}

}  // namespace

void addServeCommand(command::Command& root, const Deps& deps) {
  auto& serve = root.addCommand("serve", "Start MCP server for Claude Code integration");
  serve.longHelp =
      "Starts a Model Context Protocol (MCP) server over stdio, exposing task management tools "
      "to AI assistants like Claude Code.";
  skipsPreRun(serve);
  // deps is captured by reference, so the Deps given to addServeCommand must outlive the command's
  // run.
  serve.run = [&deps](command::Command&, const std::vector<std::string>&) {
    return runMCPServer(deps);
  };
}

}  // namespace cmd
