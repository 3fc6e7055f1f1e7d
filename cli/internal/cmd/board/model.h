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
// files under board/ and their tests; the rest of the tree goes through board/board.h.
namespace cmd::board {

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

using BoardMsg = std::variant<tui::KeyMsg, tui::WindowSizeMsg, tasksLoadedMsg, taskDetailMsg,
                              actionDoneMsg, membersLoadedMsg, updateCheckMsg, refreshTickMsg>;
using BoardCmd = tui::Cmd<BoardMsg>;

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
struct DetailField {
  std::string_view key;
  std::string_view label;
};
inline constexpr std::array<DetailField, 9> detailFields{{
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

struct RecurrenceOption {
  std::string_view label;
  std::string_view value;  // empty: type an expression instead
};
inline constexpr std::array<RecurrenceOption, 10> recurrenceOptions{{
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
struct TaskQuery {
  std::string project;
  std::string assignee;
};

using Columns = std::array<std::vector<json>, taskmodel::kColumnCount>;

class boardModel {
 public:
  using Msg = BoardMsg;

  // The client is made once, from `deps`, which must outlive the model and its commands.
  explicit boardModel(const Deps& deps) : deps(&deps), client(deps.newClient()) {}

  BoardCmd Init();
  BoardCmd Update(const Msg& msg);
  std::string View() const;

  // Pending, In Progress and On Hold tasks, narrowed by the search text.
  Columns columnTasks() const;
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
  struct BoardState {
    std::string projectFilter;
    bool mineFilter = false;
    std::string searchFilter;
    int colCursor = 0;
    std::array<int, taskmodel::kColumnCount> rowCursors{};
    std::array<int, taskmodel::kColumnCount> scrollOffset{};
  } board;

  // The detail view of one task.
  struct DetailState {
    bool detailMode = false;
    std::optional<json> detailTask;
    int detailCursor = 0;
    tui::TextArea descInput;
    // The task whose foreground detail load the board waits for; empty when none (a result
    // for any other task, or one arriving after the user moved on, is dropped).
    std::string detailRequest;
    // What the open field prompt or description editor was filled with, and the held value
    // it shows (null when it shows none): saved unchanged, the field sends that value itself
    // rather than its visible stand-ins.
    std::string promptFilled;
    json promptHeld;
  } detail;

  // The detail view's pickers.
  struct PickerState {
    int calYear = 0;
    int calMonth = 0;
    int calDay = 0;
    int recurrCursor = 0;
    std::vector<memberOption> memberOptions;
    int memberCursor = 0;
  } picker;

  // --- Rendering (view.cpp, detail.cpp, pickers.cpp) ---
  std::string renderColumn(int index, const std::vector<json>& list, int columnWidth,
                           int available) const;
  std::string renderCard(const json& task, int columnWidth, bool selected) const;
  std::string viewDetail() const;
  std::string detailFieldValue(const DetailField& field) const;
  std::string detailFieldHint(const DetailField& field) const;
  std::string statusLine() const;

 private:
  // Messages (model.cpp).
  BoardCmd onTasksLoaded(const tasksLoadedMsg& msg);
  BoardCmd onTaskDetail(const taskDetailMsg& msg);
  BoardCmd onActionDone(const actionDoneMsg& msg);
  BoardCmd onRefreshTick();
  void clampCursors();
  void resetCursors();
  TaskQuery currentQuery() const;

  // Keys (keymap.cpp): the bindings of the open mode run the key, and draw its help line.
  using KeyAction = BoardCmd (boardModel::*)(const tui::KeyMsg& key);
  struct KeyBinding {
    std::vector<std::string_view> keys;
    std::string_view helpKey;  // "" when the help line leaves it out
    std::string_view meaning;
    KeyAction run;
    bool (boardModel::*lit)() const = nullptr;  // the key in InfoStyle rather than DimStyle
  };
  struct KeyMap {
    std::vector<KeyBinding> bindings;
    KeyAction other = nullptr;  // a key no binding names (a text widget takes it)
  };
  static const KeyMap kBoardKeys, kBoardPromptKeys, kDetailKeys, kFieldPromptKeys, kDescriptionKeys,
      kCalendarKeys, kListPickerKeys;
  const KeyMap& keysNow() const;  // the open mode's table: runs its keys, draws its help line
  BoardCmd pressKey(const tui::KeyMsg& key);
  BoardCmd runKeys(const KeyMap& keys, const tui::KeyMsg& key);
  std::string helpLine(const KeyMap& keys) const;

  // Board keys and prompts (keys.cpp).
  BoardCmd columnLeft(const tui::KeyMsg&);
  BoardCmd columnRight(const tui::KeyMsg&);
  BoardCmd rowUp(const tui::KeyMsg&);
  BoardCmd rowDown(const tui::KeyMsg&);
  BoardCmd openAddPrompt(const tui::KeyMsg&);
  BoardCmd openFilterPrompt(const tui::KeyMsg&);
  BoardCmd searchOrClear(const tui::KeyMsg&);
  BoardCmd toggleMine(const tui::KeyMsg&);
  BoardCmd quit(const tui::KeyMsg&);
  BoardCmd openSelected(const tui::KeyMsg&);
  BoardCmd startSelected(const tui::KeyMsg&);
  BoardCmd finishSelected(const tui::KeyMsg&);
  BoardCmd removeSelected(const tui::KeyMsg&);
  BoardCmd editSelected(const tui::KeyMsg&);
  bool searching() const;
  bool mine() const;
  BoardCmd cancelPrompt(const tui::KeyMsg&);
  BoardCmd typeInInput(const tui::KeyMsg& key);
  BoardCmd submitBoardPrompt(const tui::KeyMsg&);
  BoardCmd submitPromptText(const std::string& text);
  BoardCmd submitEdit(const std::string& text);
  void moveRow(int delta);
  void openPrompt(InputMode mode, const std::string& placeholder);
  void closePrompt();

  // Detail view (detail.cpp).
  BoardCmd nextField(const tui::KeyMsg&);
  BoardCmd previousField(const tui::KeyMsg&);
  BoardCmd enterDetailField(const tui::KeyMsg&);
  BoardCmd removeHeldTask(const tui::KeyMsg&);
  BoardCmd backToBoard(const tui::KeyMsg&);
  BoardCmd saveFieldPrompt(const tui::KeyMsg&);
  BoardCmd saveDetailText(const std::string& id, const std::string& field, const std::string& text);
  BoardCmd typeInDescription(const tui::KeyMsg& key);
  BoardCmd saveDescription(const tui::KeyMsg&);
  // Opens the field prompt filled with `held` (a text or a list of texts) as it is shown.
  void openFieldPrompt(const std::string& placeholder, const json& held = json());
  // The held value the prompt was filled with, when `text` is still what it showed.
  std::optional<json> unchangedHeld(const std::string& text) const;
  // The held task as it may be drawn: every text made harmless (api::printable).
  json shownTask() const;
  // Closes the open prompt or picker and sends its task's field.
  BoardCmd closeAndEdit(const std::string& field, const json& value);
  void leaveDetail();

  // Pickers (pickers.cpp).
  void openCalendar();
  void openRecurrence();
  BoardCmd onMembersLoaded(const membersLoadedMsg& msg);
  BoardCmd moveCalendar(const tui::KeyMsg& key);
  BoardCmd calendarToday(const tui::KeyMsg&);
  BoardCmd chooseDate(const tui::KeyMsg&);
  BoardCmd clearDate(const tui::KeyMsg&);
  // The recurrence or assignee picker: its cursor and how many rows it has.
  std::pair<int&, int> listCursor();
  BoardCmd listDown(const tui::KeyMsg&);
  BoardCmd listUp(const tui::KeyMsg&);
  BoardCmd chooseListRow(const tui::KeyMsg&);
  std::string viewCalendarPicker() const;
  std::string viewRecurrencePicker() const;
  std::string viewMemberPicker() const;

  // Starts task.edit of the field, with the held record's version when it is that task.
  BoardCmd editHeldTask(const std::string& id, const std::string& field, const json& value);
  std::optional<json> versionFor(const std::string& id) const;
  std::string heldField(std::string_view key) const;
};

// Builds the board: input widgets, a client from `deps`, the project filter, and `loading` set.
boardModel newBoardModel(const Deps& deps, const std::string& projectFilter);

// --- Background commands (commands.cpp). Each gets copies of what it needs. ---

tasksLoadedMsg fetchTasks(const api::Client& client, const TaskQuery& query, bool background);
BoardCmd loadTasks(const api::Client& client, const TaskQuery& query);
BoardCmd loadTasksBackground(const api::Client& client, const TaskQuery& query);
BoardCmd loadTaskDetail(const api::Client& client, const std::string& id);
BoardCmd loadTaskDetailBackground(const api::Client& client, const std::string& id);
BoardCmd scheduleRefresh();
BoardCmd checkForBoardUpdate(const Deps& deps);
BoardCmd addTask(const api::Client& client, const std::string& title, const std::string& status,
                 const std::string& project);
BoardCmd startTask(const api::Client& client, const std::string& id);
BoardCmd markDone(const api::Client& client, const std::string& id);
BoardCmd removeTask(const api::Client& client, const std::string& id);
BoardCmd editTask(const api::Client& client, const std::string& id, const std::string& field,
                  const json& value, const std::optional<json>& version);
BoardCmd editTaskTags(const api::Client& client, const std::string& text, const std::string& id,
                      const std::optional<json>& version);
BoardCmd loadMembers(const api::Client& client, const std::string& project,
                     const std::string& taskID);

// --- Pure pieces shared by the board's files ---

// The members of a project.members reply as picker rows: labels as they may be shown, the
// addresses exactly as the service gave them.
std::vector<memberOption> memberRows(const json& reply);
// The update notice for the latest known release: empty unless it is newer than `current`;
// then `install` runs and its "Auto-updated" line is the notice, or, when it failed or had
// nothing to do, the "Update available" line.
std::string boardUpdateNotice(const std::string& current, const std::string& latest,
                              const std::function<outcome::Result<std::string>()>& install);

}  // namespace cmd::board
