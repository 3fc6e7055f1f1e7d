/*
 * Formats task replies into terminal text: the task table, the detail view and the one-line
 * confirmations for create, edit, status changes, completion, grab, assign and delete. Optional
 * fields are left out, or shown as a dash or N/A, when empty. Due dates are rendered relative to
 * the date the caller passes in.
 */
#include "cli/internal/cmd/task/view.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/api/client.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/text/sanitize.h"

namespace cmd::task {

namespace {

using api::str;
using nlohmann::json;

// Completed tasks show their title faint and struck through in the table.
const ui::Style kDoneTitleStyle = ui::Style().faint().strikethrough();

std::string priorityCell(const json& task) {
  const std::string priority = taskmodel::priorityOf(task);
  return taskmodel::inPriorityStyle(priority, priority);
}

std::string titleCell(const json& task) {
  std::string title = taskmodel::markedTitle(task);
  // The marked title is styled only when the status equals taskmodel::kDone.
  return str(task, "status") == taskmodel::kDone ? kDoneTitleStyle.render(title) : title;
}

std::string dueCell(const std::string& due, dates::Date today) {
  // An absent due date gives an empty cell rather than a formatted one.
  return due.empty() ? "" : dates::formatDueDate(due, today);
}

// The column order must match the headers built in taskListText, including the optional assignee
// column between title and due.
std::vector<std::string> taskRow(const json& task, bool withAssignee, dates::Date today) {
  std::vector<std::string> row = {ui::StatusIcon(str(task, "status")),
                                  ui::InfoStyle.render(str(task, "id")), titleCell(task)};
  if (withAssignee) {
    row.push_back(assigneeCell(task));
  }
  row.push_back(dueCell(str(task, "due_date"), today));
  row.push_back(ui::DimStyle.render(taskmodel::orDash(str(task, "project"))));
  row.push_back(priorityCell(task));
  return row;
}

std::string styledAssignee(const json& task) {
  return ui::InfoStyle.render(taskmodel::assigneeLabel(task));
}

}  // namespace

// Prefers the handle, shown as "@handle"; otherwise the text before the first "@" of the assignee,
// and the whole value when it has no "@" or starts with one.
std::string assigneeCell(const json& task) {
  std::string handle = str(task, "assignee_handle");
  if (!handle.empty()) {
    return "@" + handle;
  }
  std::string assignee = str(task, "assignee");
  size_t at = assignee.find('@');
  return at != std::string::npos && at > 0 ? assignee.substr(0, at) : assignee;
}

std::string taskListText(const json& reply, dates::Date today, int terminalWidth) {
  std::vector<json> tasks = api::AsSlice(reply);
  if (tasks.empty()) {
    return ui::DimStyle.render("No tasks found.") + "\n";
  }
  // The Assignee column appears for the whole table once any task has an assignee, so every row
  // has the same number of cells.
  bool withAssignee = std::any_of(tasks.begin(), tasks.end(),
                                  [](const json& t) { return !str(t, "assignee").empty(); });
  std::vector<std::string> headers = {"", "ID", "Task"};
  if (withAssignee) {
    headers.push_back("Assignee");
  }
  headers.insert(headers.end(), {"Due", "Project", "Priority"});
  std::vector<std::vector<std::string>> rows;
  for (const json& task : tasks) {
    rows.push_back(taskRow(task, withAssignee, today));
  }
  return ui::RenderTable(headers, rows, {}, terminalWidth);
}

std::string taskDetailsText(const json& reply, dates::Date today) {
  json task = api::AsMap(reply);
  // Status, priority and project are always printed; assignee, due, recurrence, tags and
  // description only when present.
  std::string out = ui::BoldStyle.render(str(task, "title")) + "\n";
  out += fmt::format("ID: {}\n", ui::InfoStyle.render(str(task, "id")));
  out += fmt::format("Status: {}\n", str(task, "status"));
  out += fmt::format("Priority: {}\n", taskmodel::priorityOf(task));
  out += fmt::format("Project: {}\n", taskmodel::orDash(str(task, "project")));
  if (!str(task, "assignee").empty()) {
    out += fmt::format("Assignee: {}\n", styledAssignee(task));
  }
  if (std::string due = str(task, "due_date"); !due.empty()) {
    out += fmt::format("Due: {}\n", dates::formatDueDate(due, today));
  }
  if (std::string recurrence = str(task, "recurrence"); !recurrence.empty()) {
    out += fmt::format("Recurs: {}\n", recurrence);
  }
  if (auto tags = taskmodel::tagsOf(task); !tags.empty()) {
    out += fmt::format("Tags: {}\n", fmt::join(tags, ", "));
  }
  if (std::string description = str(task, "description"); !description.empty()) {
    out += "\n" + ui::DimStyle.render("Description:") + "\n" + description + "\n";
  }
  std::string created = str(task, "created_at");
  // Created falls back to N/A, so the detail view always ends with that line.
  out += "\n" + ui::DimStyle.render("Created: " + (created.empty() ? "N/A" : created)) + "\n";
  return out;
}

std::string createdTaskLine(const json& task, dates::Date today) {
  std::string line = fmt::format("{} {} ({})", ui::SuccessStyle.render("Created task:"),
                                 str(task, "title"), str(task, "id"));
  if (std::string due = str(task, "due_date"); !due.empty()) {
    line += " due " + dates::formatDueDate(due, today);
  }
  // Recurring tasks get the recurrence mark appended after any due date.
  if (!str(task, "recurrence").empty()) {
    line += fmt::format(" {}", taskmodel::kRecurrenceMark);
  }
  return line + "\n";
}

std::string titledLine(const ui::Style& style, std::string_view label, const json& task) {
  return fmt::format("{} {}\n", style.render(label), str(task, "title"));
}

std::string completedText(const json& reply, dates::Date today) {
  std::string out = titledLine(ui::SuccessStyle, "Completed:", reply);
  // A reply that is not an object, or has no next_task, prints only the completion line.
  if (!reply.is_object() || !reply.contains("next_task")) {
    return out;
  }
  json next = api::AsMap(reply["next_task"]);
  // The next occurrence is shown by its id, with its due date when it has one.
  out += fmt::format("{} {}", ui::InfoStyle.render("↻ Next:"), str(next, "id"));
  if (std::string due = str(next, "due_date"); !due.empty()) {
    out += fmt::format(" (due {})", dates::formatDueDate(due, today));
  }
  return out + "\n";
}

std::string grabbedLine(const json& task, const std::string& email) {
  // The email comes from the local configuration and goes through sanitizeLine before it is
  // printed.
  return fmt::format("{} {} → {}\n", ui::SuccessStyle.render("Grabbed:"), str(task, "title"),
                     ui::InfoStyle.render(text::sanitizeLine(email)));
}

std::string assignedLine(const json& task) {
  return fmt::format("{} {} → {}\n", ui::SuccessStyle.render("Assigned:"), str(task, "title"),
                     styledAssignee(task));
}

// The id shown is the one passed in, not anything read from a reply.
std::string deletedLine(const std::string& id) {
  return fmt::format("{} {}\n", ui::SuccessStyle.render("Deleted task:"), id);
}

}  // namespace cmd::task
