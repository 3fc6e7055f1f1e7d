#include <algorithm>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/ui/styles.h"

// Every key the board knows, one table per mode. The same rows decide what a key does and
// what the mode's help line shows.
namespace cmd {

using M = boardModel;

const M::KeyMap M::kBoardKeys = {{
    {{"h", "left"}, "h/l", "column", &M::columnLeft},
    {{"l", "right"}, "", "", &M::columnRight},
    {{"j", "down"}, "j/k", "task", &M::rowDown},
    {{"k", "up"}, "", "", &M::rowUp},
    {{"enter"}, "enter", "detail", &M::openSelected},
    {{"a"}, "a", "add", &M::openAddPrompt},
    {{"s"}, "s", "start", &M::startSelected},
    {{"d"}, "d", "done", &M::finishSelected},
    {{"e"}, "e", "edit", &M::editSelected},
    {{"r"}, "r", "rm", &M::removeSelected},
    {{"p"}, "p", "filter", &M::openFilterPrompt},
    {{"/"}, "/", "search", &M::searchOrClear, &M::searching},
    {{"m"}, "m", "mine", &M::toggleMine, &M::mine},
    {{"q", "ctrl+c"}, "q", "quit", &M::quit},
}};

// add, edit, filter and search: the board's own help line stays below the prompt.
const M::KeyMap M::kBoardPromptKeys = {{
                                           {{"esc"}, "", "", &M::cancelPrompt},
                                           {{"enter"}, "", "", &M::submitBoardPrompt},
                                       },
                                       &M::typeInInput};

const M::KeyMap M::kDetailKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::nextField},
    {{"k", "up"}, "", "", &M::previousField},
    {{"enter"}, "enter", "edit", &M::enterDetailField},
    {{"r"}, "r", "rm", &M::removeHeldTask},
    {{"esc", "backspace"}, "esc", "back", &M::backToBoard},
    {{"q", "ctrl+c"}, "q", "quit", &M::quit},
}};

const M::KeyMap M::kFieldPromptKeys = {{
                                           {{"enter"}, "enter", "save", &M::saveFieldPrompt},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInInput};

const M::KeyMap M::kDescriptionKeys = {{
                                           {{"ctrl+s"}, "ctrl+s", "save", &M::saveDescription},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInDescription};

const M::KeyMap M::kCalendarKeys = {{
    {{"left", "right", "up", "down", "h", "l", "k", "j"}, "arrows", "navigate", &M::moveCalendar},
    {{"[", "]"}, "[/]", "month", &M::moveCalendar},
    {{"t"}, "t", "today", &M::calendarToday},
    {{"enter"}, "enter", "select", &M::chooseDate},
    {{"x", "backspace"}, "x", "clear", &M::clearDate},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

// The recurrence and assignee pickers.
const M::KeyMap M::kListPickerKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::listDown},
    {{"k", "up"}, "", "", &M::listUp},
    {{"enter"}, "enter", "select", &M::chooseListRow},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

const M::KeyMap& boardModel::keysNow() const {
  switch (inputMode) {
    case InputMode::None:
      return detail.detailMode ? kDetailKeys : kBoardKeys;
    case InputMode::Add:
    case InputMode::Edit:
    case InputMode::Filter:
    case InputMode::Search:
      return kBoardPromptKeys;
    case InputMode::DetailEdit:
      return kFieldPromptKeys;
    case InputMode::DetailDesc:
      return kDescriptionKeys;
    case InputMode::DetailCal:
      return kCalendarKeys;
    case InputMode::DetailRecur:
    case InputMode::DetailMember:
      return kListPickerKeys;
  }
  return kBoardKeys;
}

// A key goes to the detail view's handler while the view is open (it passes the key on to the
// open field prompt, editor or picker), to the board prompt's while one is open, and to the
// board's own keys otherwise. Each handler runs its mode's table.
BoardCmd boardModel::pressKey(const tui::KeyMsg& key) {
  if (detail.detailMode) {
    return handleDetailKey(key);
  }
  if (inputMode != InputMode::None) {
    return handleInput(key);
  }
  return runKeys(kBoardKeys, key);
}

BoardCmd boardModel::handleInput(const tui::KeyMsg& key) {
  return runKeys(kBoardPromptKeys, key);
}

BoardCmd boardModel::handleDetailKey(const tui::KeyMsg& key) {
  switch (inputMode) {
    case InputMode::None:
      return runKeys(kDetailKeys, key);
    case InputMode::DetailDesc:
      return handleDescInput(key);
    case InputMode::DetailCal:
      return handleCalInput(key);
    case InputMode::DetailRecur:
      return handleRecurInput(key);
    case InputMode::DetailMember:
      return handleMemberInput(key);
    default:
      return handleDetailInput(key);
  }
}

BoardCmd boardModel::handleDetailInput(const tui::KeyMsg& key) {
  return runKeys(kFieldPromptKeys, key);
}

BoardCmd boardModel::handleDescInput(const tui::KeyMsg& key) {
  return runKeys(kDescriptionKeys, key);
}

BoardCmd boardModel::handleCalInput(const tui::KeyMsg& key) {
  return runKeys(kCalendarKeys, key);
}

BoardCmd boardModel::handleRecurInput(const tui::KeyMsg& key) {
  return runKeys(kListPickerKeys, key);
}

BoardCmd boardModel::handleMemberInput(const tui::KeyMsg& key) {
  return runKeys(kListPickerKeys, key);
}

BoardCmd boardModel::runKeys(const KeyMap& keys, const tui::KeyMsg& key) {
  if (!key.paste) {
    for (const KeyBinding& binding : keys.bindings) {
      if (std::find(binding.keys.begin(), binding.keys.end(), key.key) != binding.keys.end()) {
        return (this->*binding.run)(key);
      }
    }
  }
  return keys.other ? (this->*keys.other)(key) : BoardCmd();
}

// Each key name in DimStyle (InfoStyle while lit), a space and its meaning; two spaces apart.
std::string boardModel::helpLine(const KeyMap& keys) const {
  std::string line;
  for (const KeyBinding& binding : keys.bindings) {
    if (binding.helpKey.empty()) {
      continue;
    }
    const bool lit = binding.lit && (this->*binding.lit)();
    line += (line.empty() ? "" : "  ") +
            (lit ? ui::InfoStyle : ui::DimStyle).render(binding.helpKey) + " " +
            std::string(binding.meaning);
  }
  return line;
}

}  // namespace cmd
