
/*
 * Provides the MCP tools for tasks (list, add, start, hold, complete, show, edit and remove) and
 * the text renderers for their replies. Most tools build a request object from checked arguments,
 * run one API action through callAction and render the reply. show_task calls the client itself
 * because it needs a second request for attachments. idTool gives a tool whose only parameter is a
 * required task id. statusTool builds on idTool to send a fixed status through the edit action,
 * which is how start_task and hold_task share one shape. Optional text arguments reach a request
 * only when given as non-empty strings.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/attach/transfer.h"
#include "cli/internal/cmd/serve/tools.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"

namespace cmd::serve {

namespace {

using mcp::boolParam;
using mcp::stringParam;

std::string orDefault(const std::string& text, const std::string& fallback) {
  return text.empty() ? fallback : text;
}

std::string taskLine(const json& task) {
  // Fields come in a fixed order: status mark, id and title, then assignee, due date and project
  // when present, then the priority, and tags last.
  std::string line = fmt::format("{} {} | {}", taskmodel::listMark(api::str(task, "status")),
                                 api::str(task, "id"), taskmodel::markedTitle(task));
  if (std::string assignee = api::str(task, "assignee"); !assignee.empty()) {
    std::string handle = api::str(task, "assignee_handle");
    // A known handle replaces the raw assignee: assignee "u1" with no handle gives " |
    // assignee:u1", while handle "ann" gives " | @ann".
    line += handle.empty() ? " | assignee:" + assignee : " | @" + handle;
  }
  if (std::string due = api::str(task, "due_date"); !due.empty()) {
    line += " | due:" + due;
  }
  if (std::string project = api::str(task, "project"); !project.empty()) {
    line += " | project:" + project;
  }
  // The priority is appended on every line, unlike the optional fields before it.
  line += " | priority:" + taskmodel::priorityOf(task);
  if (auto tags = taskmodel::tagsOf(task); !tags.empty()) {
    line += fmt::format(" | tags:{}", fmt::join(tags, ","));
  }
  return line;
}

std::string assigneeLine(const json& task) {
  return "Assignee: " + taskmodel::assigneeLabel(task);
}

std::string fileLine(const json& file) {
  // The size field goes through wholeNumber and formatBytes, so it prints as a byte count rather
  // than raw JSON.
  return fmt::format("  - {} | {} | {} | {}", api::str(file, "file_id"), api::str(file, "filename"),
                     attach::formatBytes(taskmodel::wholeNumber(api::field(file, "size"))),
                     api::str(file, "content_type"));
}

// The pieces of a comma-separated tags text as the `tags` list; no `tags` when none remains.
void putTagList(const std::string& tags, json& data) {
  // When splitTags yields nothing, the key is left unset rather than sent as an empty list.
  if (auto pieces = taskmodel::splitTags(tags); !pieces.empty()) {
    data["tags"] = pieces;
  }
}

std::string titleOf(const json& reply) {
  return api::str(reply, "title");
}

// The handler of a tool whose one parameter is the required task `id`.
using IdRun = std::function<mcp::CallResult(const std::string& id)>;

MCPTool idTool(const std::string& name, const std::string& description, IdRun run) {
  // Through checkedTool, a call without a non-empty id is rejected with "id is required" before
  // run is reached.
  mcp::Tool tool(name, description, {stringParam("id", "Task ID").required()});
  return checkedTool(
      std::move(tool),
      [run = std::move(run)](const auto& required, const ToolArgs&) { return run(required[0]); });
}

// start_task and hold_task: a status change answered with a word and the task's title.
MCPTool statusTool(const Deps& deps, const std::string& name, const std::string& description,
                   std::string_view status) {
  // The handler and formatter below keep a reference to this row, not a copy.
  const taskmodel::Status& row = *taskmodel::findStatus(status);
  return idTool(name, description, [&deps, &row](const std::string& id) {
    // The status goes out in its wire form, and the reply's title is prefixed with the row's moved
    // label.
    return callAction(
        deps, api::actions::kTaskEdit, {{"id", id}, {"status", row.wire}},
        [&row](const json& reply) { return fmt::format("{} {}", row.movedLabel, titleOf(reply)); });
  });
}

// The task's attachments; none when they cannot be listed.
std::vector<json> attachmentsOf(const Deps& deps, const std::string& taskId) {
  // A failed listing yields no attachments rather than an error, so show_task still shows the task
  // itself.
  api::Result listed = deps.newClient().Call(api::actions::kFileList, {{"task_id", taskId}});
  if (!listed.ok()) {
    return {};
  }
  return api::AsSlice(api::field(listed.value, "files"));
}

}  // namespace

std::string listTasksText(const std::vector<json>& tasks) {
  // taskLine renders each task, and an empty list gives "No tasks found.".
  return linesOr(tasks, "No tasks found.", taskLine);
}

std::string addTaskText(const json& task) {
  // Due date, recurrence and tags are appended only when present, each on the same line.
  std::string text =
      fmt::format("Created task: {} (id: {})", api::str(task, "title"), api::str(task, "id"));
  if (std::string due = api::str(task, "due_date"); !due.empty()) {
    text += " due: " + due;
  }
  if (std::string recurrence = api::str(task, "recurrence"); !recurrence.empty()) {
    text += " recurs: " + recurrence;
  }
  if (auto tags = taskmodel::tagsOf(task); !tags.empty()) {
    text += fmt::format(" tags: {}", fmt::join(tags, ","));
  }
  return text;
}

std::string completeTaskText(const json& reply) {
  std::string text = "Completed: " + titleOf(reply);
  // The is_object check keeps contains from being called on a non-object reply; a next_task entry
  // adds a second line with the next task's id, due date and recurrence.
  if (reply.is_object() && reply.contains("next_task")) {
    json next = api::AsMap(reply["next_task"]);
    text += fmt::format("\n↻ Next: {} (due {}, recurs: {})", api::str(next, "id"),
                        api::str(next, "due_date"), api::str(next, "recurrence"));
  }
  return text;
}

std::string showTaskText(const json& task, const std::vector<json>& files) {
  // These five lines always appear, with "-" for an empty project; the optional lines follow, and
  // then the creation time.
  std::vector<std::string> lines = {
      "Title: " + api::str(task, "title"),
      "ID: " + api::str(task, "id"),
      "Status: " + api::str(task, "status"),
      "Priority: " + taskmodel::priorityOf(task),
      "Project: " + orDefault(api::str(task, "project"), "-"),
  };
  if (std::string due = api::str(task, "due_date"); !due.empty()) {
    lines.push_back("Due: " + due);
  }
  if (std::string recurrence = api::str(task, "recurrence"); !recurrence.empty()) {
    lines.push_back("Recurs: " + recurrence);
  }
  if (auto tags = taskmodel::tagsOf(task); !tags.empty()) {
    lines.push_back(fmt::format("Tags: {}", fmt::join(tags, ", ")));
  }
  if (!api::str(task, "assignee").empty()) {
    lines.push_back(assigneeLine(task));
  }
  if (std::string description = api::str(task, "description"); !description.empty()) {
    lines.push_back("Description: " + description);
  }
  lines.push_back("Created: " + api::str(task, "created_at"));
  // The attachment count heading comes first, and then one indented line per file.
  if (!files.empty()) {
    lines.push_back(fmt::format("Attachments: {} file(s)", files.size()));
    for (const json& file : files) {
      lines.push_back(fileLine(file));
    }
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

MCPTool mcpListTasks(const Deps& deps) {
  mcp::Tool tool("list_tasks",
                 "List tasks. Returns all pending/in-progress tasks by default. Use "
                 "include_done=true to also show completed tasks. Use project to filter by "
                 "project alias or ID. Use tag to filter by tag.",
                 {stringParam("project", "Filter by project alias or ID"),
                  boolParam("include_done", "Include completed tasks (default: false)"),
                  stringParam("tag", "Filter by tag")});
  // The tool has no required parameters; include_done is sent only when given as a real boolean.
  return checkedTool(std::move(tool), [&deps](const auto&, const ToolArgs& args) {
    json data = json::object();
    args.copyTexts({"project", "tag"}, data);
    if (auto includeDone = args.flag("include_done")) {
      data["include_done"] = *includeDone;
    }
    return callAction(deps, api::actions::kTaskList, data,
                      [](const json& reply) { return listTasksText(api::AsSlice(reply)); });
  });
}

MCPTool mcpAddTask(const Deps& deps) {
  mcp::Tool tool("add_task", "Create a new task",
                 {stringParam("title", "Task title").required(),
                  stringParam("description", "Task description with more details"),
                  stringParam("project", "Project alias or ID to assign the task to"),
                  stringParam("priority", "Task priority").oneOf(taskmodel::priorityNames()),
                  stringParam("due_date", "Due date in YYYY-MM-DD format"),
                  stringParam("recurrence",
                              "Recurrence pattern: daily, weekly, monthly, yearly, or 'every N "
                              "days/weeks/months'"),
                  stringParam("tags", "Comma-separated tags (e.g. 'kestrel,urgent')")});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs& args) {
    // A missing or empty priority becomes kDefaultPriority, so every new task is sent with one.
    json data = {
        {"title", required[0]},
        {"priority", args.text("priority").value_or(std::string(taskmodel::kDefaultPriority))}};
    // The four optional texts are copied only when non-empty.
    args.copyTexts({"project", "description", "due_date", "recurrence"}, data);
    if (auto tags = args.text("tags")) {
      putTagList(*tags, data);
    }
    return callAction(deps, api::actions::kTaskAdd, data,
                      [](const json& reply) { return addTaskText(api::AsMap(reply)); });
  });
}

MCPTool mcpStartTask(const Deps& deps) {
  // start_task and hold_task differ only in the status they send.
  return statusTool(deps, "start_task", "Mark a task as in progress", taskmodel::kInProgress);
}

MCPTool mcpHoldTask(const Deps& deps) {
  return statusTool(deps, "hold_task", "Put a task on hold (waiting on others)",
                    taskmodel::kOnHold);
}

MCPTool mcpCompleteTask(const Deps& deps) {
  return idTool("complete_task", "Mark a task as done/completed", [&deps](const std::string& id) {
    // completeTaskText receives the raw reply, because it reads the optional next_task entry.
    return callAction(deps, api::actions::kTaskDone, {{"id", id}}, completeTaskText);
  });
}

MCPTool mcpShowTask(const Deps& deps) {
  return idTool(
      "show_task",
      "Show full details of a task including description, status, priority, "
      "project, and creation date",
      [&deps](const std::string& id) {
        // Called directly rather than through callAction, because the answer also needs the
        // attachment listing.
        api::Result got = deps.newClient().Call(api::actions::kTaskGet, {{"id", id}});
        if (!got.ok()) {
          return mcp::errorResult(got.message());
        }
        // Attachments are listed only after the task itself was found.
        return mcp::textResult(showTaskText(api::AsMap(got.value), attachmentsOf(deps, id)));
      });
}

MCPTool mcpEditTask(const Deps& deps) {
  mcp::Tool tool(
      "edit_task", "Edit an existing task. Provide the task ID and the fields you want to change.",
      {stringParam("id", "Task ID").required(), stringParam("title", "New title"),
       stringParam("description", "New description (or 'none' to clear)"),
       stringParam("assignee", "Assignee handle (e.g. 'tovi'), email, or 'none' to clear"),
       stringParam("project", "New project alias or ID"),
       stringParam("priority", "New priority").oneOf(taskmodel::priorityNames()),
       stringParam("due_date", "New due date (YYYY-MM-DD, or 'none' to clear)"),
       stringParam("recurrence",
                   "New recurrence (daily/weekly/monthly/yearly/every N days, or 'none' to "
                   "clear)"),
       stringParam("tags", "Comma-separated tags (e.g. 'kestrel,urgent'), or 'none' to clear")});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs& args) {
    json data = {{"id", required[0]}};
    // changes counts the optional fields given besides the id.
    int changes = args.copyTexts(
        {"title", "project", "priority", "description", "due_date", "recurrence", "assignee"},
        data);
    if (auto tags = args.text("tags")) {
      ++changes;
      // A request to clear sends the kClear value in place of a tag list.
      if (taskmodel::asksToClear("tags", *tags)) {
        data["tags"] = taskmodel::kClear;
      } else {
        putTagList(*tags, data);
      }
    }
    // A request with only an id is rejected here, without calling the API.
    if (changes == 0) {
      return mcp::errorResult("no changes specified");
    }
    return callAction(deps, api::actions::kTaskEdit, data,
                      [](const json& reply) { return "Updated: " + titleOf(reply); });
  });
}

MCPTool mcpRemoveTask(const Deps& deps) {
  return idTool("remove_task", "Delete a task permanently", [&deps](const std::string& id) {
    // The id is captured by value for the confirmation text, and the reply itself is ignored.
    return callAction(deps, api::actions::kTaskDelete, {{"id", id}},
                      [id](const json&) { return "Deleted task: " + id; });
  });
}

}  // namespace cmd::serve
