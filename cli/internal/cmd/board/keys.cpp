#include <algorithm>

#include <fmt/format.h>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/text/trim.h"

// Keys of the board screen and its one-line prompts (add, edit, filter, search).
namespace cmd {

namespace {

// Board edit field names and the task field each one changes.
const std::pair<std::string_view, std::string_view> kEditFields[] = {
    {"title", "title"},      {"priority", "priority"}, {"project", "project"},
    {"desc", "description"}, {"due", "due_date"},      {"every", "recurrence"},
};

std::optional<std::string> taskFieldOf(const std::string& name) {
  for (const auto& [typed, field] : kEditFields) {
    if (name == typed) {
      return std::string(field);
    }
  }
  return std::nullopt;
}

// Cards that fit the window for scrolling: computed from the height alone.
int visibleCards(int height) {
  int space = height - 8;
  if (space < 4) {
    space = 5;
  }
  return std::max(space / 4, 1);
}

}  // namespace

boardCmd boardModel::handleBoardKey(const tui::KeyMsg& key) {
  if (isKey(key, "h") || isKey(key, "left")) {
    colCursor = std::max(colCursor - 1, 0);
    return {};
  }
  if (isKey(key, "l") || isKey(key, "right")) {
    colCursor = std::min(colCursor + 1, taskmodel::kColumnCount - 1);
    return {};
  }
  if (isKey(key, "k") || isKey(key, "up")) {
    moveRow(-1);
    return {};
  }
  if (isKey(key, "j") || isKey(key, "down")) {
    moveRow(1);
    return {};
  }
  if (isKey(key, "a")) {
    openPrompt(mode::kAdd, "Task title...");
    return {};
  }
  if (isKey(key, "p")) {
    openPrompt(mode::kFilter, "Project filter (blank to clear)...");
    return {};
  }
  if (isKey(key, "/")) {
    if (searchFilter.empty()) {
      openPrompt(mode::kSearch, "Search tasks...");
    } else {
      searchFilter.clear();
      resetCursors();
    }
    return {};
  }
  if (isKey(key, "m")) {
    mineFilter = !mineFilter;
    searchFilter.clear();
    resetCursors();
    loading = true;
    statusMsg = mineFilter ? "Showing my tasks" : "Showing all tasks";
    statusIsError = false;
    return loadTasks(client, currentQuery());
  }
  if (isKey(key, "q") || isKey(key, "ctrl+c")) {
    quitting = true;
    return boardCmd::Quit();
  }
  const std::optional<json> task = selectedTask();
  if (!task) {
    return {};
  }
  const std::string id = api::str(*task, "id");
  if (isKey(key, "enter")) {
    loading = true;
    detailRequest = id;
    return loadTaskDetail(client, id);
  }
  if (isKey(key, "s")) {
    return startTask(client, id);
  }
  if (isKey(key, "d")) {
    return markDone(client, id);
  }
  if (isKey(key, "r")) {
    return removeTask(client, id);
  }
  if (isKey(key, "e")) {
    openPrompt(mode::kEdit, "Field (title/priority/project/desc)...");
    editTarget = id;
    editField.clear();
  }
  return {};
}

void boardModel::moveRow(int delta) {
  const int count = static_cast<int>(columnTasks()[colCursor].size());
  int& row = rowCursors[colCursor];
  int& offset = scrollOffset[colCursor];
  row = std::clamp(row + delta, 0, std::max(count - 1, 0));
  const int window = visibleCards(height);
  if (row < offset) {
    offset = row;
  } else if (row >= offset + window) {
    offset = row - window + 1;
  }
}

void boardModel::openPrompt(std::string_view mode, const std::string& placeholder) {
  inputMode = mode;
  // A detail the user asked for before turning to the prompt would hide it: drop it.
  detailRequest.clear();
  input.SetPlaceholder(placeholder);
  input.SetValue("");
  input.Focus();
}

void boardModel::closePrompt() {
  inputMode.clear();
  editTarget.clear();
  editField.clear();
  input.Blur();
  descInput.Blur();
}

boardCmd boardModel::handleInput(const tui::KeyMsg& key) {
  if (isKey(key, "esc")) {
    closePrompt();
    return {};
  }
  const bool boardPrompt = inputMode == mode::kAdd || inputMode == mode::kEdit ||
                           inputMode == mode::kFilter || inputMode == mode::kSearch;
  if (!isKey(key, "enter") || !boardPrompt) {
    input.Update(key);
    return {};
  }
  const std::string text = text::trimSpace(input.Value());
  input.Blur();
  return submitBoardPrompt(text);
}

boardCmd boardModel::submitBoardPrompt(const std::string& text) {
  if (inputMode == mode::kAdd) {
    closePrompt();
    if (text.empty()) {
      return {};
    }
    return addTask(client, text, std::string(taskmodel::statusInColumn(colCursor).wire),
                   projectFilter);
  }
  if (inputMode == mode::kFilter) {
    closePrompt();
    projectFilter = text;
    searchFilter.clear();
    resetCursors();
    loading = true;
    return loadTasks(client, currentQuery());
  }
  if (inputMode == mode::kSearch) {
    closePrompt();
    searchFilter = text;
    resetCursors();
    return {};
  }
  return submitEdit(text);
}

boardCmd boardModel::submitEdit(const std::string& text) {
  if (editField.empty()) {
    if (!taskFieldOf(text)) {
      closePrompt();
      statusMsg = "Field must be: title, priority, project, desc, due, every";
      statusIsError = true;
      return {};
    }
    editField = text;
    input.SetPlaceholder(fmt::format("New {}...", text));
    input.SetValue("");
    input.Focus();
    return {};
  }
  const std::string id = editTarget;
  const std::string name = editField;
  closePrompt();
  if (text.empty()) {
    return {};
  }
  std::string value = text;
  if (name == "due" && !taskmodel::asksToClear("due_date", text)) {
    dates::ParsedDate parsed = dates::parseRelativeDate(text);
    if (parsed.error) {
      statusMsg = *parsed.error;
      statusIsError = true;
      return {};
    }
    value = parsed.date;
  }
  return editHeldTask(id, *taskFieldOf(name), value);
}

}  // namespace cmd
