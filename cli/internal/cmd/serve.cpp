#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addServeCommand(command::Command& root) {
  auto& serve = root.addCommand("serve", "Start MCP server for Claude Code integration");
  serve.longHelp =
      "Starts a Model Context Protocol (MCP) server over stdio, exposing task management tools "
      "to AI assistants like Claude Code.";
  serve.run = notBuilt;
}

}  // namespace cmd
