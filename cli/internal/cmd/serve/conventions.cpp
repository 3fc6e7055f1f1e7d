/*
 * Shared conventions for the MCP tool handlers. ToolArgs reads typed arguments, treating missing,
 * wrongly typed or empty values as absent. checkedCall wraps a handler so that every required
 * parameter is checked before it runs and passed in declaration order. checkedTool does the same
 * for handlers that need no call context. callAction performs one API action and either formats
 * the reply or returns its error, and linesOr renders record lists.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/serve/tools.h"

namespace cmd::serve {

ToolArgs::ToolArgs(const json& arguments)
    : arguments_(arguments.is_object() ? arguments : json::object()) {}

std::optional<std::string> ToolArgs::text(const std::string& name) const {
  auto it = arguments_.find(name);
  // An empty string counts as missing, so a required parameter given as "" fails the check and
  // copyTexts skips it.
  if (it == arguments_.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<bool> ToolArgs::flag(const std::string& name) const {
  auto it = arguments_.find(name);
  // Only a JSON boolean counts; a string such as "true" is treated as absent.
  if (it == arguments_.end() || !it->is_boolean()) {
    return std::nullopt;
  }
  return it->get<bool>();
}

// Returns how many names were copied; edit_task uses the count to detect a request with no
// changes.
int ToolArgs::copyTexts(const std::vector<std::string>& names, json& data) const {
  int given = 0;
  for (const auto& name : names) {
    if (auto value = text(name)) {
      data[name] = *value;
      ++given;
    }
  }
  return given;
}

MCPTool checkedTool(mcp::Tool tool, CheckedRun run, const std::string& missingMessage) {
  // The call context is dropped, so a two-argument handler fits checkedCall.
  return checkedCall(
      std::move(tool),
      [run = std::move(run)](const auto& required, const ToolArgs& args, const mcp::CallContext&) {
        return run(required, args);
      },
      missingMessage);
}

MCPTool checkedCall(mcp::Tool tool, CheckedCall run, const std::string& missingMessage) {
  std::vector<std::string> required;
  // required keeps the tool's parameter order, so required[0] in a handler is the first required
  // parameter declared.
  for (const auto& p : tool.parameters) {
    if (p.isRequired) {
      required.push_back(p.name);
    }
  }
  return {std::move(tool), [required, missingMessage, run = std::move(run)](
                               const json& arguments, const mcp::CallContext& call) {
            ToolArgs args(arguments);
            std::vector<std::string> values;
            for (const auto& name : required) {
              auto value = args.text(name);
              if (!value) {
                // Only the first missing name is reported. A custom message replaces the default,
                // so a missing task id gives "id is required" unless one was given.
                return mcp::errorResult(missingMessage.empty() ? name + " is required"
                                                               : missingMessage);
              }
              values.push_back(*value);
            }
            return run(values, args, call);
          }};
}

mcp::CallResult callAction(const Deps& deps, const std::string& action, const json& data,
                           const std::function<std::string(const json&)>& format) {
  // A fresh client is made for each call.
  api::Result result = deps.newClient().Call(action, data);
  if (!result.ok()) {
    return mcp::errorResult(result.message());
  }
  return mcp::textResult(format(result.value));
}

std::string linesOr(const std::vector<json>& records, const std::string& none,
                    const std::function<std::string(const json&)>& line) {
  // An empty list gives the none text; otherwise the lines are joined with newlines, with no
  // trailing newline.
  if (records.empty()) {
    return none;
  }
  std::vector<std::string> lines;
  for (const json& record : records) {
    lines.push_back(line(record));
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace cmd::serve
