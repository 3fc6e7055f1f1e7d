#include "cli/internal/cmd/board/model.h"

#include <algorithm>

#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"

namespace cmd {

namespace {

template <class... Handlers>
struct overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

boardModel newBoardModel(const Deps& deps, const std::string& projectFilter) {
  boardModel m(deps);
  m.input.SetCharLimit(tui::TextInput::kDefaultCharLimit);
  m.input.SetPrompt("> ");
  m.descInput.SetCharLimit(tui::TextArea::kDefaultCharLimit);
  m.descInput.SetHeight(tui::TextArea::kDefaultHeight);
  m.descInput.SetPlaceholder("Description...");
  m.projectFilter = projectFilter;
  m.loading = true;
  return m;
}

boardCmd boardModel::Init() {
  return boardCmd::Batch(
      {loadTasks(client, currentQuery()), checkForBoardUpdate(*deps), scheduleRefresh()});
}

boardCmd boardModel::Update(const Msg& msg) {
  // The description editor draws a steady cursor and needs no timer messages, so only key
  // presses reach it.
  return std::visit(overloaded{
                        [this](const tui::KeyMsg& key) {
                          if (detailMode) {
                            return handleDetailKey(key);
                          }
                          return inputMode.empty() ? handleBoardKey(key) : handleInput(key);
                        },
                        [this](const tui::WindowSizeMsg& size) {
                          width = size.width;
                          height = size.height;
                          return boardCmd();
                        },
                        [this](const tasksLoadedMsg& m) { return onTasksLoaded(m); },
                        [this](const taskDetailMsg& m) { return onTaskDetail(m); },
                        [this](const actionDoneMsg& m) { return onActionDone(m); },
                        [this](const membersLoadedMsg& m) { return onMembersLoaded(m); },
                        [this](const updateCheckMsg& m) {
                          updateNotice = m.notice;
                          return boardCmd();
                        },
                        [this](const refreshTickMsg&) { return onRefreshTick(); },
                    },
                    msg);
}

columns boardModel::columnTasks() const {
  const std::string search = text::lowerUnicode(searchFilter);
  columns cols;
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
  const std::vector<json> column = columnTasks()[colCursor];
  const int row = rowCursors[colCursor];
  if (row < 0 || row >= static_cast<int>(column.size())) {
    return std::nullopt;
  }
  return column[row];
}

taskQuery boardModel::currentQuery() const {
  taskQuery query{projectFilter, ""};
  if (mineFilter) {
    query.assignee = deps->config().Email;
  }
  return query;
}

boardCmd boardModel::onTasksLoaded(const tasksLoadedMsg& msg) {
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
  clampCursors();
  return {};
}

void boardModel::clampCursors() {
  const columns cols = columnTasks();
  for (int i = 0; i < taskmodel::kColumnCount; ++i) {
    const int n = static_cast<int>(cols[i].size());
    if (rowCursors[i] >= n) {
      rowCursors[i] = std::max(n - 1, 0);
    }
    if (scrollOffset[i] >= n) {
      scrollOffset[i] = 0;
    }
  }
}

void boardModel::resetCursors() {
  rowCursors.fill(0);
  scrollOffset.fill(0);
}

boardCmd boardModel::onTaskDetail(const taskDetailMsg& msg) {
  if (msg.background) {
    if (!msg.err && detailMode && detailTask &&
        api::str(*detailTask, "id") == api::str(msg.task, "id")) {
      detailTask = msg.task;
    }
    return {};
  }
  loading = false;
  if (msg.requestedID != detailRequest) {
    return {};
  }
  detailRequest.clear();
  if (msg.err) {
    statusMsg = *msg.err;
    statusIsError = true;
    return {};
  }
  detailMode = true;
  detailTask = msg.task;
  detailCursor = 0;
  return {};
}

boardCmd boardModel::onActionDone(const actionDoneMsg& msg) {
  statusMsg = msg.msg;
  statusIsError = msg.isErr;
  loading = true;
  if (detailMode && detailTask) {
    detailRequest = api::str(*detailTask, "id");
    return boardCmd::Batch(
        {loadTaskDetail(client, detailRequest), loadTasks(client, currentQuery())});
  }
  return loadTasks(client, currentQuery());
}

boardCmd boardModel::onRefreshTick() {
  if (!inputMode.empty() || loading) {
    return scheduleRefresh();
  }
  if (detailMode && detailTask) {
    return boardCmd::Batch({loadTaskDetailBackground(client, api::str(*detailTask, "id")),
                            loadTasksBackground(client, currentQuery()), scheduleRefresh()});
  }
  return boardCmd::Batch({loadTasksBackground(client, currentQuery()), scheduleRefresh()});
}

std::optional<json> boardModel::versionFor(const std::string& id) const {
  if (!detailTask || api::str(*detailTask, "id") != id || !detailTask->is_object() ||
      !detailTask->contains("version")) {
    return std::nullopt;
  }
  return detailTask->at("version");
}

std::string boardModel::heldField(std::string_view key) const {
  return detailTask ? api::str(*detailTask, std::string(key)) : "";
}

boardCmd boardModel::editHeldTask(const std::string& id, const std::string& field,
                                  const json& value) {
  return editTask(client, id, field, value, versionFor(id));
}

bool isKey(const tui::KeyMsg& key, std::string_view name) {
  return !key.paste && key.key == name;
}

}  // namespace cmd
