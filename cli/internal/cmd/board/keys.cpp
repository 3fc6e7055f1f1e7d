/*
 * Carries out the board screen's key actions and its one-line prompts. Cursor moves only change
 * the column, row and scroll state in `board`. Task actions take the task under the cursor and
 * return a command for the service, so the board changes only when that command's result message
 * arrives. Every prompt opens through openPrompt into the shared `input`, and submitPromptText
 * dispatches on inputMode. The edit prompt takes two submits, a field name and then its value,
 * with editTarget and editField holding the task and field between them.
 */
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
namespace cmd::board {

namespace {

// Board edit field names and the task field each one changes.
const std::pair<std::string_view, std::string_view> kEditFields[] = {
    {"title", "title"},      {"priority", "priority"}, {"project", "project"},
    {"desc", "description"}, {"due", "due_date"},      {"every", "recurrence"},
};

// Maps a typed edit name to the task field it changes, so "desc" gives "description". Any other
// text gives nullopt, including a task field's own name such as "due_date".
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
  // Each card counts as 4 lines of what is left after 8 rows: height 24 gives 16 / 4 = 4 cards.
  // When fewer than 4 lines are left, the space is treated as 5, which gives 1 card, and the max
  // keeps at least one.
  int space = height - 8;
  if (space < 4) {
    space = 5;
  }
  return std::max(space / 4, 1);
}

}  // namespace

BoardCmd boardModel::columnLeft(const tui::KeyMsg&) {
  // Stops at the leftmost column, as columnRight stops at kColumnCount - 1. Row cursors are kept
  // per column, so each column keeps its own row when the user switches.
  board.colCursor = std::max(board.colCursor - 1, 0);
  return {};
}

BoardCmd boardModel::columnRight(const tui::KeyMsg&) {
  board.colCursor = std::min(board.colCursor + 1, taskmodel::kColumnCount - 1);
  return {};
}

BoardCmd boardModel::rowUp(const tui::KeyMsg&) {
  moveRow(-1);
  return {};
}

BoardCmd boardModel::rowDown(const tui::KeyMsg&) {
  moveRow(1);
  return {};
}

BoardCmd boardModel::openAddPrompt(const tui::KeyMsg&) {
  openPrompt(InputMode::Add, "Task title...");
  return {};
}

BoardCmd boardModel::openFilterPrompt(const tui::KeyMsg&) {
  openPrompt(InputMode::Filter, "Project filter (blank to clear)...");
  return {};
}

// The same key opens the search prompt when no search is set and clears the search otherwise.
// Cursors reset because the column lists change.
BoardCmd boardModel::searchOrClear(const tui::KeyMsg&) {
  if (board.searchFilter.empty()) {
    openPrompt(InputMode::Search, "Search tasks...");
  } else {
    board.searchFilter.clear();
    resetCursors();
  }
  return {};
}

// The mine filter narrows the server query rather than the local lists, so toggling it reloads.
// The search is dropped and the cursors reset because the lists will differ.
BoardCmd boardModel::toggleMine(const tui::KeyMsg&) {
  board.mineFilter = !board.mineFilter;
  board.searchFilter.clear();
  resetCursors();
  loading = true;
  statusMsg = board.mineFilter ? "Showing my tasks" : "Showing all tasks";
  statusIsError = false;
  return loadTasks(client, currentQuery());
}

BoardCmd boardModel::quit(const tui::KeyMsg&) {
  quitting = true;
  return BoardCmd::quit();
}

bool boardModel::searching() const {
  return !board.searchFilter.empty();
}

bool boardModel::mine() const {
  return board.mineFilter;
}

// The id is recorded so that onTaskDetail accepts only this reply, and openPrompt clears it if a
// prompt opens first. Detail mode itself begins only when the reply arrives.
BoardCmd boardModel::openSelected(const tui::KeyMsg&) {
  const std::optional<json> task = selectedTask();
  if (!task) {
    return {};
  }
  loading = true;
  detail.detailRequest = api::str(*task, "id");
  return loadTaskDetail(client, detail.detailRequest);
}

// With no task under the cursor, for example in an empty column, start, done and rm do nothing.
BoardCmd boardModel::startSelected(const tui::KeyMsg&) {
  const std::optional<json> task = selectedTask();
  return task ? startTask(client, api::str(*task, "id")) : BoardCmd();
}

BoardCmd boardModel::finishSelected(const tui::KeyMsg&) {
  const std::optional<json> task = selectedTask();
  return task ? markDone(client, api::str(*task, "id")) : BoardCmd();
}

BoardCmd boardModel::removeSelected(const tui::KeyMsg&) {
  const std::optional<json> task = selectedTask();
  return task ? removeTask(client, api::str(*task, "id")) : BoardCmd();
}

// Opens the edit prompt in its first stage: an empty editField makes the next submit be read as a
// field name.
BoardCmd boardModel::editSelected(const tui::KeyMsg&) {
  const std::optional<json> task = selectedTask();
  if (task) {
    openPrompt(InputMode::Edit, "Field (title/priority/project/desc)...");
    editTarget = api::str(*task, "id");
    editField.clear();
  }
  return {};
}

void boardModel::moveRow(int delta) {
  // The row is clamped to the column's length and stays 0 in an empty column. The offset then
  // shifts to keep the row visible: with 4 cards and offset 0, moving to row 4 gives offset 4 - 4
  // + 1 = 1.
  const int count = static_cast<int>(columnTasks()[board.colCursor].size());
  int& row = board.rowCursors[board.colCursor];
  int& offset = board.scrollOffset[board.colCursor];
  row = std::clamp(row + delta, 0, std::max(count - 1, 0));
  const int window = visibleCards(height);
  if (row < offset) {
    offset = row;
  } else if (row >= offset + window) {
    offset = row - window + 1;
  }
}

void boardModel::openPrompt(InputMode mode, const std::string& placeholder) {
  inputMode = mode;
  // A detail the user asked for before turning to the prompt would hide it: drop it.
  detail.detailRequest.clear();
  input.setPlaceholder(placeholder);
  input.setValue("");
  input.focus();
}

// Blurs both the one-line input and the description editor, so it closes a prompt on either
// screen. It also forgets the edit target and field.
void boardModel::closePrompt() {
  inputMode = InputMode::None;
  editTarget.clear();
  editField.clear();
  input.blur();
  detail.descInput.blur();
}

BoardCmd boardModel::cancelPrompt(const tui::KeyMsg&) {
  closePrompt();
  return {};
}

BoardCmd boardModel::typeInInput(const tui::KeyMsg& key) {
  input.Update(key);
  return {};
}

BoardCmd boardModel::submitBoardPrompt(const tui::KeyMsg&) {
  // The text is trimmed, so an add of only spaces is dropped like an empty one.
  const std::string text = text::trimSpace(input.value());
  input.blur();
  return submitPromptText(text);
}

BoardCmd boardModel::submitPromptText(const std::string& text) {
  // Each branch reads inputMode before closePrompt resets it. Any mode other than Add, Filter or
  // Search goes to submitEdit.
  if (inputMode == InputMode::Add) {
    closePrompt();
    if (text.empty()) {
      return {};
    }
    // The new task takes the status of the column under the cursor and the current project filter
    // as its project.
    return addTask(client, text, std::string(taskmodel::statusInColumn(board.colCursor).wire),
                   board.projectFilter);
  }
  if (inputMode == InputMode::Filter) {
    closePrompt();
    // A blank filter clears the project filter. Tasks are reloaded because the project is part of
    // the query.
    board.projectFilter = text;
    board.searchFilter.clear();
    resetCursors();
    loading = true;
    return loadTasks(client, currentQuery());
  }
  if (inputMode == InputMode::Search) {
    closePrompt();
    // Search narrows the lists locally in columnTasks, so it needs no reload.
    board.searchFilter = text;
    resetCursors();
    return {};
  }
  return submitEdit(text);
}

BoardCmd boardModel::submitEdit(const std::string& text) {
  // First stage. An unknown name closes the prompt with an error; a known one keeps the Edit
  // prompt open for the value.
  if (editField.empty()) {
    if (!taskFieldOf(text)) {
      closePrompt();
      statusMsg = "Field must be: title, priority, project, desc, due, every";
      statusIsError = true;
      return {};
    }
    editField = text;
    input.setPlaceholder(fmt::format("New {}...", text));
    input.setValue("");
    input.focus();
    return {};
  }
  // Both are copied first because closePrompt clears editTarget and editField.
  const std::string id = editTarget;
  const std::string name = editField;
  closePrompt();
  // An empty value cancels the edit without sending anything.
  if (text.empty()) {
    return {};
  }
  std::string value = text;
  // A due value is parsed as a relative date from today, unless asksToClear takes it as a request
  // to clear, in which case it is sent as typed. A parse error goes to the status line and nothing
  // is sent.
  if (name == "due" && !taskmodel::asksToClear("due_date", text)) {
    outcome::Result<std::string> parsed = dates::parseRelativeDate(text, deps->today());
    if (parsed.error) {
      statusMsg = *parsed.error;
      statusIsError = true;
      return {};
    }
    value = parsed.value;
  }
  // editField was only set after taskFieldOf matched it, so the lookup holds a value here.
  return editHeldTask(id, *taskFieldOf(name), value);
}

}  // namespace cmd::board
