#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/deps.h"
#include "cli/internal/cmd/release/selfupdate.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/tui/cmd.h"
#include "cli/internal/tui/key.h"
#include "cli/internal/tui/loop.h"
#include "cli/internal/tui/textarea.h"
#include "cli/internal/tui/textinput.h"

// The full-screen board: its model, its messages and the commands it starts. Private to the
// board's own files (board_*.cpp) and their tests.
namespace cmd {

using json = nlohmann::json;

// A row of the assignee picker.
struct memberOption {
  std::string label;  // what the picker shows
  std::string email;  // what is sent as the assignee
  std::string kind;   // "none", "member" or "other"

  bool operator==(const memberOption&) const = default;
};

// Results of background work. `requestedID` (detail, members) names the task the request
// was made for, so that a late answer for a task the user has left can be told apart.
struct tasksLoadedMsg {
  std::vector<json> tasks;
  std::optional<std::string> err;
  bool background = false;
};
struct taskDetailMsg {
  json task;
  std::optional<std::string> err;
  bool background = false;
  std::string requestedID;
};
struct actionDoneMsg {
  std::string msg;
  bool isErr = false;
};
struct membersLoadedMsg {
  std::vector<memberOption> members;
  std::optional<std::string> err;
  std::string requestedID;
};
struct updateCheckMsg {
  std::string notice;
};
struct refreshTickMsg {};

using boardMsg = std::variant<tui::KeyMsg, tui::WindowSizeMsg, tasksLoadedMsg, taskDetailMsg,
                              actionDoneMsg, membersLoadedMsg, updateCheckMsg, refreshTickMsg>;
using boardCmd = tui::Cmd<boardMsg>;

// The open prompt or picker (boardModel::inputMode).
enum class InputMode {
  None,
  Add,           // new task title
  Edit,          // board edit: field name, then new value
  Filter,        // project filter
  Search,        // title search
  DetailEdit,    // one-line value of a detail field
  DetailDesc,    // description editor
  DetailCal,     // date picker
  DetailRecur,   // recurrence picker
  DetailMember,  // assignee picker
};
// The mode's name: "" for None, "add", "detail-edit", ...
std::string_view modeName(InputMode mode);

// Fields of the detail view, in order (detailCursor indexes them).
struct detailField {
  std::string_view key;
  std::string_view label;
};
inline constexpr std::array<detailField, 9> detailFields{{
    {"title", "Title"},
    {"status", "Status"},
    {"priority", "Priority"},
    {"assignee", "Assignee"},
    {"project", "Project"},
    {"due_date", "Due"},
    {"recurrence", "Recurrence"},
    {"tags", "Tags"},
    {"description", "Description"},
}};

struct recurrenceOption {
  std::string_view label;
  std::string_view value;  // empty: type an expression instead
};
inline constexpr std::array<recurrenceOption, 10> recurrenceOptions{{
    {"None", "none"},
    {"Daily", "daily"},
    {"Weekly", "weekly"},
    {"Every 2 weeks", "every 2 weeks"},
    {"Monthly", "monthly"},
    {"Every 2 months", "every 2 months"},
    {"Every 3 months", "every 3 months"},
    {"Every 6 months", "every 6 months"},
    {"Yearly", "yearly"},
    {"Custom...", ""},
}};

// The list filters a load sends; `assignee` is empty unless only the user's tasks are wanted.
struct taskQuery {
  std::string project;
  std::string assignee;
};

using columns = std::array<std::vector<json>, taskmodel::kColumnCount>;

class boardModel {
 public:
  using Msg = boardMsg;

  // The client is made once, from `deps`, which must outlive the model and its commands.
  explicit boardModel(const Deps& deps) : deps(&deps), client(deps.newClient()) {}

  boardCmd Init();
  boardCmd Update(const Msg& msg);
  std::string View() const;

  // Pending, In Progress and On Hold tasks, narrowed by the search text.
  columns columnTasks() const;
  // The task under the cursor; nullopt when the current column has none there.
  std::optional<json> selectedTask() const;

  // Shared by every screen.
  std::vector<json> tasks;
  tui::TextInput input;
  InputMode inputMode = InputMode::None;
  std::string editTarget;
  std::string editField;
  std::string statusMsg;
  bool statusIsError = false;
  int width = 0;
  int height = 0;
  bool loading = false;
  bool quitting = false;
  const Deps* deps;
  api::Client client;
  std::string updateNotice;

  // The three columns and what narrows them.
  struct boardState {
    std::string projectFilter;
    bool mineFilter = false;
    std::string searchFilter;
    int colCursor = 0;
    std::array<int, taskmodel::kColumnCount> rowCursors{};
    std::array<int, taskmodel::kColumnCount> scrollOffset{};
  } board;

  // The detail view of one task.
  struct detailState {
    bool detailMode = false;
    std::optional<json> detailTask;
    int detailCursor = 0;
    tui::TextArea descInput;
    // The task whose foreground detail load the board waits for; empty when none (a result
    // for any other task, or one arriving after the user moved on, is dropped).
    std::string detailRequest;
  } detail;

  // The detail view's pickers.
  struct pickerState {
    int calYear = 0;
    int calMonth = 0;
    int calDay = 0;
    int recurrCursor = 0;
    std::vector<memberOption> memberOptions;
    int memberCursor = 0;
  } picker;

  // --- Rendering (board_view.cpp, board_detail.cpp, board_pickers.cpp) ---
  std::string renderColumn(int index, const std::vector<json>& list, int columnWidth,
                           int available) const;
  std::string renderCard(const json& task, int columnWidth, bool selected) const;
  std::string viewDetail() const;
  std::string detailFieldValue(const detailField& field) const;
  std::string detailFieldHint(const detailField& field) const;
  std::string statusLine() const;

 private:
  // Messages (board_model.cpp).
  boardCmd onTasksLoaded(const tasksLoadedMsg& msg);
  boardCmd onTaskDetail(const taskDetailMsg& msg);
  boardCmd onActionDone(const actionDoneMsg& msg);
  boardCmd onRefreshTick();
  void clampCursors();
  void resetCursors();
  taskQuery currentQuery() const;

  // Keys (keymap.cpp): the bindings of the open mode run the key, and draw its help line.
  using KeyAction = boardCmd (boardModel::*)(const tui::KeyMsg& key);
  struct keyBinding {
    std::vector<std::string_view> keys;
    std::string_view helpKey;  // "" when the help line leaves it out
    std::string_view meaning;
    KeyAction run;
    bool (boardModel::*lit)() const = nullptr;  // the key in InfoStyle rather than DimStyle
  };
  struct keyMap {
    std::vector<keyBinding> bindings;
    KeyAction other = nullptr;  // a key no binding names (a text widget takes it)
  };
  static const keyMap kBoardKeys, kBoardPromptKeys, kDetailKeys, kFieldPromptKeys, kDescriptionKeys,
      kCalendarKeys, kListPickerKeys;
  const keyMap& keysNow() const;
  boardCmd pressKey(const tui::KeyMsg& key);
  std::string helpLine(const keyMap& keys) const;

  // Board keys and prompts (keys.cpp).
  boardCmd columnLeft(const tui::KeyMsg&);
  boardCmd columnRight(const tui::KeyMsg&);
  boardCmd rowUp(const tui::KeyMsg&);
  boardCmd rowDown(const tui::KeyMsg&);
  boardCmd openAddPrompt(const tui::KeyMsg&);
  boardCmd openFilterPrompt(const tui::KeyMsg&);
  boardCmd searchOrClear(const tui::KeyMsg&);
  boardCmd toggleMine(const tui::KeyMsg&);
  boardCmd quit(const tui::KeyMsg&);
  boardCmd openSelected(const tui::KeyMsg&);
  boardCmd startSelected(const tui::KeyMsg&);
  boardCmd finishSelected(const tui::KeyMsg&);
  boardCmd removeSelected(const tui::KeyMsg&);
  boardCmd editSelected(const tui::KeyMsg&);
  bool searching() const;
  bool mine() const;
  boardCmd cancelPrompt(const tui::KeyMsg&);
  boardCmd typeInInput(const tui::KeyMsg& key);
  boardCmd submitBoardPrompt(const tui::KeyMsg&);
  boardCmd submitPromptText(const std::string& text);
  boardCmd submitEdit(const std::string& text);
  void moveRow(int delta);
  void openPrompt(InputMode mode, const std::string& placeholder);
  void closePrompt();

  // Detail view (detail.cpp).
  boardCmd nextField(const tui::KeyMsg&);
  boardCmd previousField(const tui::KeyMsg&);
  boardCmd enterDetailField(const tui::KeyMsg&);
  boardCmd removeHeldTask(const tui::KeyMsg&);
  boardCmd backToBoard(const tui::KeyMsg&);
  boardCmd saveFieldPrompt(const tui::KeyMsg&);
  boardCmd saveDetailText(const std::string& id, const std::string& field, const std::string& text);
  boardCmd typeInDescription(const tui::KeyMsg& key);
  boardCmd saveDescription(const tui::KeyMsg&);
  void openFieldPrompt(const std::string& placeholder, const std::string& value);
  // Closes the open prompt or picker and sends its task's field.
  boardCmd closeAndEdit(const std::string& field, const json& value);
  void leaveDetail();

  // Pickers (pickers.cpp).
  void openCalendar();
  void openRecurrence();
  boardCmd onMembersLoaded(const membersLoadedMsg& msg);
  boardCmd moveCalendar(const tui::KeyMsg& key);
  boardCmd calendarToday(const tui::KeyMsg&);
  boardCmd chooseDate(const tui::KeyMsg&);
  boardCmd clearDate(const tui::KeyMsg&);
  // The recurrence or assignee picker: its cursor and how many rows it has.
  std::pair<int&, int> listCursor();
  boardCmd listDown(const tui::KeyMsg&);
  boardCmd listUp(const tui::KeyMsg&);
  boardCmd chooseListRow(const tui::KeyMsg&);
  std::string viewCalendarPicker() const;
  std::string viewRecurrencePicker() const;
  std::string viewMemberPicker() const;

  // Starts task.edit of the field, with the held record's version when it is that task.
  boardCmd editHeldTask(const std::string& id, const std::string& field, const json& value);
  std::optional<json> versionFor(const std::string& id) const;
  std::string heldField(std::string_view key) const;
};

// Builds the board: input widgets, a client from `deps`, the project filter, and `loading` set.
boardModel newBoardModel(const Deps& deps, const std::string& projectFilter);

// --- Background commands (board_commands.cpp). Each gets copies of what it needs. ---

tasksLoadedMsg fetchTasks(const api::Client& client, const taskQuery& query, bool background);
boardCmd loadTasks(const api::Client& client, const taskQuery& query);
boardCmd loadTasksBackground(const api::Client& client, const taskQuery& query);
boardCmd loadTaskDetail(const api::Client& client, const std::string& id);
boardCmd loadTaskDetailBackground(const api::Client& client, const std::string& id);
boardCmd scheduleRefresh();
boardCmd checkForBoardUpdate(const Deps& deps);
boardCmd addTask(const api::Client& client, const std::string& title, const std::string& status,
                 const std::string& project);
boardCmd startTask(const api::Client& client, const std::string& id);
boardCmd markDone(const api::Client& client, const std::string& id);
boardCmd removeTask(const api::Client& client, const std::string& id);
boardCmd editTask(const api::Client& client, const std::string& id, const std::string& field,
                  const json& value, const std::optional<json>& version);
boardCmd editTaskTags(const api::Client& client, const std::string& text, const std::string& id,
                      const std::optional<json>& version);
boardCmd loadMembers(const api::Client& client, const std::string& project,
                     const std::string& taskID);

// --- Pure pieces shared by the board's files ---

// The members of a project.members reply as picker rows.
std::vector<memberOption> memberRows(const json& reply);
// The items joined by the separator.
std::string joinTexts(const std::vector<std::string>& items, std::string_view separator);
// The update notice for the latest known release: empty unless it is newer than `current`;
// then `install` runs and its "Auto-updated" line is the notice, or, when it failed or had
// nothing to do, the "Update available" line.
std::string boardUpdateNotice(const std::string& current, const std::string& latest,
                              const std::function<SelfUpdateResult()>& install);

}  // namespace cmd
