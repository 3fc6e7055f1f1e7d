/*
 * Runs the board model's message loop and works out the state that depends on the loaded tasks.
 * Update routes keys to the key tables and load results into `tasks` or the detail view. Action
 * results become the status line followed by a reload, and refresh ticks become background reloads
 * that schedule the next tick. The column lists are not stored: columnTasks rebuilds them from
 * `tasks` and the search text on every call, so the cursors are clamped or reset whenever either
 * changes. Foreground loads drive `loading` and the status line; background loads leave both
 * alone.
 */
#include "cli/internal/cmd/board/model.h"

#include <algorithm>

#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"

namespace cmd::board {

namespace {

// Merges the lambdas below into one visitor, so std::visit can dispatch on each BoardMsg
// alternative.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

std::string_view modeName(InputMode mode) {
  switch (mode) {
    case InputMode::None:
      return "";
    case InputMode::Add:
      return "add";
    case InputMode::Edit:
      return "edit";
    case InputMode::Filter:
      return "filter";
    case InputMode::Search:
      return "search";
    case InputMode::DetailEdit:
      return "detail-edit";
    case InputMode::DetailDesc:
      return "detail-desc";
    case InputMode::DetailCal:
      return "detail-cal";
    case InputMode::DetailRecur:
      return "detail-recur";
    case InputMode::DetailMember:
      return "detail-member";
  }
  return "";
}

// `loading` starts true because Init begins the first task load.
boardModel newBoardModel(const Deps& deps, const std::string& projectFilter) {
  boardModel m(deps);
  m.input.setCharLimit(tui::TextInput::kDefaultCharLimit);
  m.input.setPrompt("> ");
  m.detail.descInput.setCharLimit(tui::TextArea::kDefaultCharLimit);
  m.detail.descInput.setHeight(tui::TextArea::kDefaultHeight);
  m.detail.descInput.setPlaceholder("Description...");
  m.board.projectFilter = projectFilter;
  m.loading = true;
  return m;
}

BoardCmd boardModel::Init() {
  // Starts the first load, the update check and the refresh timer chain that onRefreshTick keeps
  // alive.
  return BoardCmd::batch(
      {loadTasks(client, currentQuery()), checkForBoardUpdate(*deps), scheduleRefresh()});
}

BoardCmd boardModel::Update(const Msg& msg) {
  // The description editor draws a steady cursor and needs no timer messages, so only key
  // presses reach it.
  return std::visit(Overloaded{
                        [this](const tui::KeyMsg& key) { return pressKey(key); },
                        [this](const tui::WindowSizeMsg& size) {
                          width = size.width;
                          height = size.height;
                          return BoardCmd();
                        },
                        [this](const tasksLoadedMsg& m) { return onTasksLoaded(m); },
                        [this](const taskDetailMsg& m) { return onTaskDetail(m); },
                        [this](const actionDoneMsg& m) { return onActionDone(m); },
                        [this](const membersLoadedMsg& m) { return onMembersLoaded(m); },
                        [this](const updateCheckMsg& m) {
                          updateNotice = m.notice;
                          return BoardCmd();
                        },
                        [this](const refreshTickMsg&) { return onRefreshTick(); },
                    },
                    msg);
}

Columns boardModel::columnTasks() const {
  // The search matches a case-insensitive substring of the title, with both sides lowered by
  // lowerUnicode. Tasks whose columnOf is negative appear in no column.
  const std::string search = text::lowerUnicode(board.searchFilter);
  Columns cols;
  for (const json& task : tasks) {
    if (!search.empty() &&
        text::lowerUnicode(api::str(task, "title")).find(search) == std::string::npos) {
      continue;
    }
    if (int column = taskmodel::columnOf(task); column >= 0) {
      cols[column].push_back(task);
    }
  }
  return cols;
}

std::optional<json> boardModel::selectedTask() const {
  // The columns are rebuilt here, so the row indexes the filtered list. A row out of range, as in
  // an empty column, gives nullopt.
  const std::vector<json> column = columnTasks()[board.colCursor];
  const int row = board.rowCursors[board.colCursor];
  if (row < 0 || row >= static_cast<int>(column.size())) {
    return std::nullopt;
  }
  return column[row];
}

TaskQuery boardModel::currentQuery() const {
  TaskQuery query{board.projectFilter, ""};
  if (board.mineFilter) {
    // The mine filter sends the configured account email as the assignee. The project is always
    // sent, and is empty when there is no filter.
    query.assignee = deps->config().record().Email;
  }
  return query;
}

BoardCmd boardModel::onTasksLoaded(const tasksLoadedMsg& msg) {
  // Background results never touch `loading` or the status line, so a periodic refresh neither
  // ends a foreground load nor wipes a message. On error the old tasks are kept.
  if (!msg.background) {
    loading = false;
  }
  if (msg.err) {
    if (!msg.background) {
      statusMsg = *msg.err;
      statusIsError = true;
    }
    return {};
  }
  tasks = msg.tasks;
  if (!msg.background) {
    statusMsg.clear();
  }
  // Keeps cursors inside columns that shrank: a column going from 5 tasks to 2 moves row 4 to 1,
  // and a scroll offset past the end goes back to 0.
  clampCursors();
  return {};
}

void boardModel::clampCursors() {
  const Columns cols = columnTasks();
  for (int i = 0; i < taskmodel::kColumnCount; ++i) {
    const int n = static_cast<int>(cols[i].size());
    if (board.rowCursors[i] >= n) {
      board.rowCursors[i] = std::max(n - 1, 0);
    }
    if (board.scrollOffset[i] >= n) {
      board.scrollOffset[i] = 0;
    }
  }
}

void boardModel::resetCursors() {
  board.rowCursors.fill(0);
  board.scrollOffset.fill(0);
}

BoardCmd boardModel::onTaskDetail(const taskDetailMsg& msg) {
  // A background detail replaces the held task only while the view still shows that same task id.
  // Its errors are dropped silently.
  if (msg.background) {
    if (!msg.err && detail.detailMode && detail.detailTask &&
        api::str(*detail.detailTask, "id") == api::str(msg.task, "id")) {
      detail.detailTask = msg.task;
    }
    return {};
  }
  loading = false;
  // A foreground reply for anything other than the pending request is dropped, so a late answer
  // does not open the detail view. `loading` is still cleared first.
  if (msg.requestedID != detail.detailRequest) {
    return {};
  }
  detail.detailRequest.clear();
  if (msg.err) {
    statusMsg = *msg.err;
    statusIsError = true;
    return {};
  }
  detail.detailMode = true;
  detail.detailTask = msg.task;
  detail.detailCursor = 0;
  return {};
}

BoardCmd boardModel::onActionDone(const actionDoneMsg& msg) {
  // After any action the list reloads. In the detail view the held task reloads too, and is
  // recorded as the pending request so that its reply is accepted.
  statusMsg = msg.msg;
  statusIsError = msg.isErr;
  loading = true;
  if (detail.detailMode && detail.detailTask) {
    detail.detailRequest = api::str(*detail.detailTask, "id");
    return BoardCmd::batch(
        {loadTaskDetail(client, detail.detailRequest), loadTasks(client, currentQuery())});
  }
  return loadTasks(client, currentQuery());
}

BoardCmd boardModel::onRefreshTick() {
  // A tick that finds a prompt open or a foreground load running only schedules the next tick, so
  // the timer chain keeps going.
  if (inputMode != InputMode::None || loading) {
    return scheduleRefresh();
  }
  if (detail.detailMode && detail.detailTask) {
    return BoardCmd::batch({loadTaskDetailBackground(client, api::str(*detail.detailTask, "id")),
                            loadTasksBackground(client, currentQuery()), scheduleRefresh()});
  }
  return BoardCmd::batch({loadTasksBackground(client, currentQuery()), scheduleRefresh()});
}

std::optional<json> boardModel::versionFor(const std::string& id) const {
  // A version is sent only when the held task is the one being edited and is an object with
  // "version". Otherwise the edit goes without one.
  if (!detail.detailTask || api::str(*detail.detailTask, "id") != id ||
      !detail.detailTask->is_object() || !detail.detailTask->contains("version")) {
    return std::nullopt;
  }
  return detail.detailTask->at("version");
}

std::string boardModel::heldField(std::string_view key) const {
  // Gives an empty string when no task is held.
  return detail.detailTask ? api::str(*detail.detailTask, std::string(key)) : "";
}

BoardCmd boardModel::editHeldTask(const std::string& id, const std::string& field,
                                  const json& value) {
  return editTask(client, id, field, value, versionFor(id));
}

}  // namespace cmd::board
