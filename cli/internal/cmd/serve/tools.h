#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/cmd/deps.h"
#include "cli/internal/mcp/tool.h"

// The tools `task serve` offers: one constructor per tool giving its declaration and its
// handler (which reaches the outside world through the Deps it is built with), and the texts
// the handlers answer with, built from the service's replies alone.
namespace cmd::serve {

using json = nlohmann::json;

struct MCPTool {
  MCPTool(mcp::Tool declared, mcp::CallHandler handler)
      : tool(std::move(declared)), run(std::move(handler)) {}
  // A handler that needs nothing of its call but the arguments.
  MCPTool(mcp::Tool declared, mcp::Handler handler)
      : tool(std::move(declared)),
        run([handler = std::move(handler)](const json& arguments, const mcp::CallContext&) {
          return handler(arguments);
        }) {}

  mcp::Tool tool;
  mcp::CallHandler run;

  // Runs a call that nobody watches or cancels.
  mcp::CallResult handler(const json& arguments) const {
    return run(arguments, mcp::CallContext());
  }
};

// A call's arguments. Only a non-empty JSON string counts as a given text and only a JSON
// boolean as a given flag; anything else, or arguments that are not an object, count as
// absent.
class ToolArgs {
 public:
  explicit ToolArgs(const json& arguments);
  std::optional<std::string> text(const std::string& name) const;
  std::optional<bool> flag(const std::string& name) const;
  // Puts each of the named texts that is given into `data` under its own name; returns how
  // many were given.
  int copyTexts(const std::vector<std::string>& names, json& data) const;

 private:
  json arguments_;
};

// What a tool's work gets once its required parameters are checked: their values in the
// order they are declared, and all the arguments.
using CheckedRun =
    std::function<mcp::CallResult(const std::vector<std::string>& required, const ToolArgs& args)>;

// The same for work that is handed its call's context (progress, cancellation).
using CheckedCall = std::function<mcp::CallResult(
    const std::vector<std::string>& required, const ToolArgs& args, const mcp::CallContext& call)>;

// Pairs the declaration with a handler that checks the required parameters before anything
// else, in declaration order: the first absent one ends the call with the error result
// "<name> is required", or `missingMessage` when the tool has one message for all of them.
MCPTool checkedTool(mcp::Tool tool, CheckedRun run, const std::string& missingMessage = "");
MCPTool checkedCall(mcp::Tool tool, CheckedCall run, const std::string& missingMessage = "");

// Sends one action with a client of its own; the error result carries the failure's message
// unchanged, otherwise `format` turns the reply's data into the success text.
mcp::CallResult callAction(const Deps& deps, const std::string& action, const json& data,
                           const std::function<std::string(const json&)>& format);

// One line per record, joined by line feeds; `none` when there is no record.
std::string linesOr(const std::vector<json>& records, const std::string& none,
                    const std::function<std::string(const json&)>& line);

// Task tools.
MCPTool mcpListTasks(const Deps& deps);
MCPTool mcpAddTask(const Deps& deps);
MCPTool mcpStartTask(const Deps& deps);
MCPTool mcpHoldTask(const Deps& deps);
MCPTool mcpCompleteTask(const Deps& deps);
MCPTool mcpShowTask(const Deps& deps);
MCPTool mcpEditTask(const Deps& deps);
MCPTool mcpRemoveTask(const Deps& deps);

std::string listTasksText(const std::vector<json>& tasks);
std::string addTaskText(const json& task);
std::string completeTaskText(const json& reply);
// `files`: the task's attachments; empty also when they could not be listed.
std::string showTaskText(const json& task, const std::vector<json>& files);

// Project and profile tools.
MCPTool mcpListProjects(const Deps& deps);
MCPTool mcpAddProject(const Deps& deps);
MCPTool mcpShareProject(const Deps& deps);
MCPTool mcpProjectMembers(const Deps& deps);
MCPTool mcpProjectInvites(const Deps& deps);
MCPTool mcpSetProfile(const Deps& deps);

std::string listProjectsText(const std::vector<json>& projects);
std::string addProjectText(const json& project);
std::string projectMembersText(const json& reply);
std::string projectInvitesText(const std::vector<json>& invites);

// File tools.
MCPTool mcpListFiles(const Deps& deps);
MCPTool mcpUploadFile(const Deps& deps);
MCPTool mcpGetFileURL(const Deps& deps);
MCPTool mcpDownloadFile(const Deps& deps);
MCPTool mcpDeleteFile(const Deps& deps);

std::string listFilesText(const std::vector<json>& files);
// Where download_file puts a file: "task-<task>-<name>" directly inside `tempDir`, each of
// the two reduced to its last path element, made a plain file name of this system.
std::string downloadTarget(const std::string& tempDir, const std::string& taskId,
                           const std::string& filename);

}  // namespace cmd::serve
