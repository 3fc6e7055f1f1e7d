/*
 * Builds BoardCmd values that run service calls and answer with a message for the board to handle.
 * The lambdas capture the client and their arguments by value, so a command may run after the
 * caller's strings are gone; checkForBoardUpdate instead captures deps by reference, so deps must
 * outlive it. The task list and the detail loads come in a foreground and a background form that
 * differ only in the flag set on the message. scheduleRefresh posts a single refreshTickMsg;
 * refreshing again needs another call.
 */
#include <chrono>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/board/model.h"
#include "cli/internal/cmd/release/updatecheck.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/versions/versions.h"

// The board's background work: every service call, the refresh timer and the update check.
// Each command holds copies of what it needs and ends in exactly one message.
namespace cmd::board {

namespace {

using namespace std::chrono_literals;

constexpr auto kRefreshInterval = 10s;

// The flag marks a failure; the text is the service's message.
actionDoneMsg failed(const api::Result& result) {
  return actionDoneMsg{result.message(), true};
}

actionDoneMsg succeeded(const std::string& text) {
  return actionDoneMsg{text, false};
}

std::string replyTitle(const api::Result& result) {
  return api::str(api::AsMap(result.value), "title");
}

// Wraps a function that always yields a message into the optional-returning form BoardCmd::perform
// takes.
BoardCmd perform(std::function<BoardMsg()> work) {
  return BoardCmd::perform(
      [work = std::move(work)]() -> std::optional<BoardMsg> { return work(); });
}

BoardCmd detailLoad(const api::Client& client, const std::string& id, bool background) {
  // The message carries the id asked for and the background flag, with either the task or the
  // error.
  return perform([client, id, background]() -> BoardMsg {
    api::Result result = client.Call(api::actions::kTaskGet, {{"id", id}});
    taskDetailMsg msg;
    msg.background = background;
    msg.requestedID = id;
    if (result.ok()) {
      msg.task = api::AsMap(result.value);
    } else {
      msg.err = result.message();
    }
    return msg;
  });
}

}  // namespace

tasksLoadedMsg fetchTasks(const api::Client& client, const TaskQuery& query, bool background) {
  // Done tasks are always requested along with the rest.
  json data = {{"include_done", true}};
  if (!query.project.empty()) {
    data["project"] = query.project;
  }
  if (!query.assignee.empty()) {
    data["assignee"] = query.assignee;
  }
  tasksLoadedMsg msg;
  msg.background = background;
  api::Result result = client.Call(api::actions::kTaskList, data);
  if (!result.ok()) {
    msg.err = result.message();
    return msg;
  }
  // Kept exactly as the service gave them, for what the board sends back; they are made
  // harmless only when drawn.
  for (json& task : api::AsSlice(result.value)) {
    // Entries that are not objects are dropped without a message.
    if (task.is_object()) {
      msg.tasks.push_back(std::move(task));
    }
  }
  return msg;
}

BoardCmd loadTasks(const api::Client& client, const TaskQuery& query) {
  return perform([client, query]() -> BoardMsg { return fetchTasks(client, query, false); });
}

BoardCmd loadTasksBackground(const api::Client& client, const TaskQuery& query) {
  return perform([client, query]() -> BoardMsg { return fetchTasks(client, query, true); });
}

BoardCmd loadTaskDetail(const api::Client& client, const std::string& id) {
  return detailLoad(client, id, false);
}

BoardCmd loadTaskDetailBackground(const api::Client& client, const std::string& id) {
  return detailLoad(client, id, true);
}

BoardCmd scheduleRefresh() {
  return BoardCmd::after(kRefreshInterval,
                         []() -> std::optional<BoardMsg> { return refreshTickMsg{}; });
}

std::string boardUpdateNotice(const std::string& current, const std::string& latest,
                              const std::function<outcome::Result<std::string>()>& install) {
  // No notice when the latest version is unknown or not newer; install is tried only for a newer
  // one.
  if (latest.empty() || versions::compareVersions(latest, current) <= 0) {
    return "";
  }
  outcome::Result<std::string> installed = install();
  if (installed.ok() && !installed.value.empty()) {
    return installed.value;
  }
  // An install that fails or returns no text falls back to a hint: current 1.2.0 and latest 1.3.0
  // give "Update available: 1.2.0 → 1.3.0 — run "task update"".
  return fmt::format("Update available: {} → {} — run \"task update\"", current, latest);
}

BoardCmd checkForBoardUpdate(const Deps& deps) {
  // deps is captured by reference and must outlive the run of this command.
  return perform([&deps]() -> BoardMsg {
    std::optional<std::string> latest = release::latestRelease(deps);
    // A failed release lookup ends in an empty updateCheckMsg, so nothing is shown.
    if (!latest) {
      return updateCheckMsg{};
    }
    return updateCheckMsg{boardUpdateNotice(std::string(buildinfo::Version()), *latest,
                                            [&deps] { return release::selfUpdate(deps); })};
  });
}

BoardCmd addTask(const api::Client& client, const std::string& title, const std::string& status,
                 const std::string& project) {
  return perform([client, title, status, project]() -> BoardMsg {
    // The add call takes no status, so a task meant for another column gets a second edit; if that
    // edit fails the task still exists but the message reports failure.
    json data = {{"title", title}, {"priority", taskmodel::kDefaultPriority}};
    if (!project.empty()) {
      data["project"] = project;
    }
    api::Result added = client.Call(api::actions::kTaskAdd, data);
    if (!added.ok()) {
      return failed(added);
    }
    const std::string id = api::str(api::AsMap(added.value), "id");
    if (status != taskmodel::kPending) {
      api::Result moved = client.Call(api::actions::kTaskEdit, {{"id", id}, {"status", status}});
      if (!moved.ok()) {
        return failed(moved);
      }
    }
    return succeeded(fmt::format("Added: {} ({})", title, id));
  });
}

BoardCmd startTask(const api::Client& client, const std::string& id) {
  return perform([client, id]() -> BoardMsg {
    api::Result result =
        client.Call(api::actions::kTaskEdit, {{"id", id}, {"status", taskmodel::kInProgress}});
    // The label comes from the in-progress status row and the title from the edit's reply.
    return result.ok() ? succeeded(fmt::format(
                             "{} {}", taskmodel::findStatus(taskmodel::kInProgress)->movedLabel,
                             replyTitle(result)))
                       : failed(result);
  });
}

BoardCmd markDone(const api::Client& client, const std::string& id) {
  return perform([client, id]() -> BoardMsg {
    api::Result result = client.Call(api::actions::kTaskDone, {{"id", id}});
    return result.ok() ? succeeded("Done: " + replyTitle(result)) : failed(result);
  });
}

BoardCmd removeTask(const api::Client& client, const std::string& id) {
  return perform([client, id]() -> BoardMsg {
    api::Result result = client.Call(api::actions::kTaskDelete, {{"id", id}});
    // Reports the id, since the delete reply is not read for a title.
    return result.ok() ? succeeded("Removed: " + id) : failed(result);
  });
}

BoardCmd editTask(const api::Client& client, const std::string& id, const std::string& field,
                  const json& value, const std::optional<json>& version) {
  // The request is built before perform, so the lambda captures it whole; a given version is sent
  // with the change.
  json data = {{"id", id}, {field, value}};
  if (version) {
    data["version"] = *version;
  }
  return perform([client, data]() -> BoardMsg {
    api::Result result = client.Call(api::actions::kTaskEdit, data);
    return result.ok() ? succeeded("Updated: " + replyTitle(result)) : failed(result);
  });
}

BoardCmd editTaskTags(const api::Client& client, const std::string& text, const std::string& id,
                      const std::optional<json>& version) {
  // The tags text is split into a list before sending.
  return editTask(client, id, "tags", taskmodel::splitTags(text), version);
}

BoardCmd loadMembers(const api::Client& client, const std::string& project,
                     const std::string& taskID) {
  return perform([client, project, taskID]() -> BoardMsg {
    api::Result result = client.Call(api::actions::kProjectMembers, {{"id", project}});
    membersLoadedMsg msg;
    // Tagged with the task id, not the project, since the picked member becomes that task's
    // assignee.
    msg.requestedID = taskID;
    if (result.ok()) {
      msg.members = memberRows(result.value);
    } else {
      msg.err = result.message();
    }
    return msg;
  });
}

}  // namespace cmd::board
