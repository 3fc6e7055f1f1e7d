/*
 * Registers the task subcommands (add, list, show, edit, start, hold, reset, done, grab, assign,
 * rm) on a root command and supplies their run functions. Each run function builds the request
 * data, often through the task request builders, makes one call through callOrFail and writes the
 * formatted reply to deps.out. A builder's refusal ends the command before anything is sent.
 * Commands that take a single task id are declared in one table and registered in a loop, so each
 * gets one positional argument, its own id completion and its run function bound to the Deps.
 */
#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/cmd/session.h"
#include "cli/internal/cmd/task/request.h"
#include "cli/internal/cmd/task/view.h"
#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

using api::json;
using Args = std::vector<std::string>;
using Result = std::optional<std::string>;

// Unwraps a request builder's outcome: an error message ends the command through fail, so the
// value is returned only when the builder accepted the flags.
json requestOrFail(const outcome::Result<json>& request) {
  if (request.error) {
    fail(*request.error);
  }
  return request.value;
}

// The stored email goes to the builder so --mine can be refused locally when signed out; today's
// date and the terminal width go to the table text.
Result runList(const Deps& deps, command::Command& c, const Args&) {
  task::ListFlags flags{c.getBool("all"), c.getString("project"), c.getBool("mine"),
                        c.getString("tag")};
  json data = requestOrFail(task::listTaskRequest(flags, deps.config().record().Email));
  json reply = callOrFail(deps, api::actions::kTaskList, data);
  deps.out << task::taskListText(reply, deps.today(), deps.width()) << std::flush;
  return std::nullopt;
}

// The id is the one positional argument the show command is registered to take.
Result runShow(const Deps& deps, command::Command&, const Args& args) {
  json reply = callOrFail(deps, api::actions::kTaskGet, {{"id", args[0]}});
  deps.out << task::taskDetailsText(reply, deps.today()) << std::flush;
  return std::nullopt;
}

// Flag values go in unchecked; addTaskRequest validates the priority and resolves --due against
// deps.today().
Result runAdd(const Deps& deps, command::Command& c, const Args& args) {
  task::AddFlags flags{args[0],
                       c.getString("project"),
                       c.getString("priority"),
                       c.getString("desc"),
                       c.getString("due"),
                       c.getString("every"),
                       c.getStringList("tag")};
  json data = requestOrFail(task::addTaskRequest(flags, deps.today()));
  json reply = callOrFail(deps, api::actions::kTaskAdd, data);
  deps.out << task::createdTaskLine(api::AsMap(reply), deps.today()) << std::flush;
  return std::nullopt;
}

// Pairs whether the flag was typed on the command line with its value, so editTaskRequest can tell
// an empty --project (clear) from an absent one.
task::EditFlag editFlag(const command::Command& c, const std::string& name) {
  return task::EditFlag{c.changed(name), c.getString(name)};
}

Result runEdit(const Deps& deps, command::Command& c, const Args& args) {
  task::EditFlags flags{editFlag(c, "title"), editFlag(c, "project"), editFlag(c, "priority"),
                        editFlag(c, "desc"),  editFlag(c, "due"),     editFlag(c, "every"),
                        c.changed("tag"),     c.getStringList("tag")};
  json data = requestOrFail(task::editTaskRequest(args[0], flags, deps.today()));
  // editTaskRequest always puts the id into the data, so a size of 1 means no flag changed
  // anything; the warning is printed and the command exits with status 1 without any call.
  if (data.size() == 1) {
    deps.out << ui::WarnStyle.render("No changes specified.") << "\n" << std::flush;
    throw command::Exit{1};
  }
  json reply = callOrFail(deps, api::actions::kTaskEdit, data);
  deps.out << task::titledLine(ui::SuccessStyle, "Updated:", reply) << std::flush;
  return std::nullopt;
}

// start, hold and reset: one status change and its confirmation.
DepsRunFunc setStatus(std::string_view status) {
  // The status row is looked up once, when the command is registered, and captured by reference,
  // so it must outlive the returned function; findStatus is dereferenced without a check, so
  // `status` must name a known status.
  const taskmodel::Status& row = *taskmodel::findStatus(status);
  return [&row](const Deps& deps, command::Command&, const Args& args) -> Result {
    // Every status change is a kTaskEdit carrying only the id and the status's wire value; the
    // confirmation uses the row's own label and style.
    json reply = callOrFail(deps, api::actions::kTaskEdit, {{"id", args[0]}, {"status", row.wire}});
    deps.out << task::titledLine(*row.movedStyle, row.movedLabel, reply) << std::flush;
    return std::nullopt;
  };
}

// Completion uses kTaskDone rather than an edit; completedText also prints the reply's next_task
// when present.
Result runDone(const Deps& deps, command::Command&, const Args& args) {
  json reply = callOrFail(deps, api::actions::kTaskDone, {{"id", args[0]}});
  deps.out << task::completedText(reply, deps.today()) << std::flush;
  return std::nullopt;
}

Result runGrab(const Deps& deps, command::Command&, const Args& args) {
  // The email is read directly instead of through requireSignedIn, so the message here is the
  // shorter "Not logged in".
  std::string email = deps.config().record().Email;
  if (email.empty()) {
    fail("Not logged in");
  }
  json reply = callOrFail(deps, api::actions::kTaskEdit, {{"id", args[0]}, {"assignee", email}});
  deps.out << task::grabbedLine(reply, email) << std::flush;
  return std::nullopt;
}

Result runAssign(const Deps& deps, command::Command&, const Args& args) {
  const std::string& who = args[1];
  // A value that asks to clear the assignee is sent as typed and skips alias resolution.
  if (taskmodel::asksToClear("assignee", who)) {
    json reply = callOrFail(deps, api::actions::kTaskEdit, {{"id", args[0]}, {"assignee", who}});
    deps.out << task::titledLine(ui::DimStyle, "Unassigned:", reply) << std::flush;
    return std::nullopt;
  }
  // Aliases from the stored configuration are tried next; when none matches, the typed value is
  // sent unchanged.
  auto [email, resolved] = config::ResolveAlias(deps.config().record(), who);
  json reply = callOrFail(deps, api::actions::kTaskEdit,
                          {{"id", args[0]}, {"assignee", resolved ? email : who}});
  deps.out << task::assignedLine(reply) << std::flush;
  return std::nullopt;
}

Result runRemove(const Deps& deps, command::Command& c, const Args& args) {
  const std::string& id = args[0];
  // --force skips the prompt entirely; a declined prompt exits with status 0 before any call is
  // made.
  if (!c.getBool("force") && !confirm(deps, "Delete task '" + id + "'?")) {
    throw command::Exit{0};  // declined: nothing more, not even the update notice
  }
  // The delete reply is discarded; the confirmation shows the id as typed.
  callOrFail(deps, api::actions::kTaskDelete, {{"id", id}});
  deps.out << task::deletedLine(id) << std::flush;
  return std::nullopt;
}

// Priority defaults to taskmodel::kDefaultPriority, so an add without --priority still passes the
// priority check with that default.
void addTaskFlags(command::Command& add, const Deps& deps) {
  add.stringFlag("project", 'p', "", "Project ID or alias");
  add.stringFlag("priority", 'P', std::string(taskmodel::kDefaultPriority),
                 "Priority: high, medium, low");
  add.stringFlag("desc", 'd', "", "Task description");
  add.stringFlag("due", 'D', "", "Due date (YYYY-MM-DD, today, tomorrow, friday, +3d, +2w, +1m)");
  add.stringFlag("every", 0, "",
                 "Recurrence (daily, weekly, monthly, yearly, every N days/weeks/months)");
  add.stringListFlag("tag", 'T', "Tag (repeatable: --tag x --tag y)");
  add.flagCompletion("project", completeProjectAliases(deps));
  add.flagCompletion("priority", completePriority());
}

// All edit flags default to empty; runEdit reads changed() to tell a flag set to "" from one never
// typed, so these defaults do not mean clearing.
void editTaskFlags(command::Command& edit, const Deps& deps) {
  edit.stringFlag("title", 't', "", "New title");
  edit.stringFlag("project", 'p', "", "New project");
  edit.stringFlag("priority", 'P', "", "New priority");
  edit.stringFlag("desc", 'd', "", "New description");
  edit.stringFlag("due", 'D', "", "Due date (YYYY-MM-DD, today, tomorrow, +3d; 'none' to clear)");
  edit.stringFlag("every", 0, "", "Recurrence ('none' to clear)");
  edit.stringListFlag("tag", 'T', "Set tags (repeatable; 'none' to clear)");
  edit.flagCompletion("project", completeProjectAliases(deps));
  edit.flagCompletion("priority", completePriority());
}

// An empty --project or --tag adds no filter to the list request.
void listTaskFlags(command::Command& list, const Deps& deps) {
  list.stringFlag("project", 'p', "", "Filter by project");
  list.boolFlag("all", 'a', "Include completed tasks");
  list.boolFlag("mine", 'm', "Show only tasks assigned to me");
  list.stringFlag("tag", 'T', "", "Filter by tag");
  list.flagCompletion("project", completeProjectAliases(deps));
}

}  // namespace

// Add and list come first, then the single-id table, then assign and rm, which take two arguments
// or a --force flag and so sit outside the table.
void addTaskCommands(command::Command& root, const Deps& deps) {
  auto& add = root.addCommand("add [title]", "Add a new task");
  add.args = command::exactArgs(1);
  add.run = withDeps(deps, runAdd);
  addTaskFlags(add, deps);

  auto& list = root.addCommand("list", "List tasks");
  list.run = withDeps(deps, runList);
  listTaskFlags(list, deps);

  // One row per single-id command; addFlags stays null for rows that take no flags.
  struct IdCommand {
    const char* use;
    const char* help;
    command::CompleteFunc complete;
    DepsRunFunc run;
    void (*addFlags)(command::Command&, const Deps&) = nullptr;
  };
  // Each row carries its own id completion, chosen per command rather than shared.
  const IdCommand idCommands[] = {
      {"show [task_id]", "Show task details", completeTaskIDs(deps), runShow},
      {"edit [task_id]", "Edit a task", completeTaskIDs(deps), runEdit, editTaskFlags},
      {"start [task_id]", "Mark a task as in progress", completePendingTaskIDs(deps),
       setStatus(taskmodel::kInProgress)},
      {"hold [task_id]", "Put a task on hold (waiting on others)", completeActiveTaskIDs(deps),
       setStatus(taskmodel::kOnHold)},
      {"reset [task_id]", "Reset a task back to pending", completeTaskIDs(deps),
       setStatus(taskmodel::kPending)},
      {"done [task_id]", "Mark a task as done", completeActiveTaskIDs(deps), runDone},
      {"grab [task_id]", "Assign a task to yourself", completeTaskIDs(deps), runGrab},
  };
  for (const auto& ic : idCommands) {
    auto& c = root.addCommand(ic.use, ic.help);
    c.args = command::exactArgs(1);
    c.completeArgs = ic.complete;
    c.run = withDeps(deps, ic.run);
    // Only rows with addFlags get flags; in this table that is edit alone.
    if (ic.addFlags) {
      ic.addFlags(c, deps);
    }
  }

  auto& assign = root.addCommand("assign [task_id] [email]", "Assign a task to someone");
  assign.args = command::exactArgs(2);
  // Completion depends on position: the first argument uses the task-id completion, the second the
  // assignee completion.
  assign.completeArgs = completeByPosition({completeTaskIDs(deps), completeAssigneeEmail(deps)});
  assign.run = withDeps(deps, runAssign);

  auto& rm = root.addCommand("rm [task_id]", "Remove a task");
  rm.args = command::exactArgs(1);
  rm.completeArgs = completeTaskIDs(deps);
  rm.run = withDeps(deps, runRemove);
  rm.boolFlag("force", 'f', "Skip confirmation");
}

}  // namespace cmd
