#include <algorithm>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/ui/styles.h"

// Every key the board knows, one table per mode. The same rows decide what a key does and
// what the mode's help line shows.
namespace cmd::board {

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

// handleInput: add, edit, filter and search. The board's own help line stays below the
// prompt.
const M::KeyMap M::kBoardPromptKeys = {{
                                           {{"esc"}, "", "", &M::cancelPrompt},
                                           {{"enter"}, "", "", &M::submitBoardPrompt},
                                       },
                                       &M::typeInInput};

// handleDetailKey, with no prompt open.
const M::KeyMap M::kDetailKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::nextField},
    {{"k", "up"}, "", "", &M::previousField},
    {{"enter"}, "enter", "edit", &M::enterDetailField},
    {{"r"}, "r", "rm", &M::removeHeldTask},
    {{"esc", "backspace"}, "esc", "back", &M::backToBoard},
    {{"q", "ctrl+c"}, "q", "quit", &M::quit},
}};

// handleDetailInput.
const M::KeyMap M::kFieldPromptKeys = {{
                                           {{"enter"}, "enter", "save", &M::saveFieldPrompt},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInInput};

// handleDescInput.
const M::KeyMap M::kDescriptionKeys = {{
                                           {{"ctrl+s"}, "ctrl+s", "save", &M::saveDescription},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInDescription};

// handleCalInput.
const M::KeyMap M::kCalendarKeys = {{
    {{"left", "right", "up", "down", "h", "l", "k", "j"}, "arrows", "navigate", &M::moveCalendar},
    {{"[", "]"}, "[/]", "month", &M::moveCalendar},
    {{"t"}, "t", "today", &M::calendarToday},
    {{"enter"}, "enter", "select", &M::chooseDate},
    {{"x", "backspace"}, "x", "clear", &M::clearDate},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

// handleRecurInput and handleMemberInput: the recurrence and assignee pickers.
const M::KeyMap M::kListPickerKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::listDown},
    {{"k", "up"}, "", "", &M::listUp},
    {{"enter"}, "enter", "select", &M::chooseListRow},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

// The one routing from the open mode to its table. In the detail view (handleDetailKey): the
// view's own keys, or those of the editor or picker it has open, any other prompt being the
// field prompt. On the board: its own keys, or the board prompt's while one is open
// (handleInput).
const M::KeyMap& boardModel::keysNow() const {
  if (detail.detailMode) {
    switch (inputMode) {
      case InputMode::None:
        return kDetailKeys;
      case InputMode::DetailDesc:
        return kDescriptionKeys;
      case InputMode::DetailCal:
        return kCalendarKeys;
      case InputMode::DetailRecur:
      case InputMode::DetailMember:
        return kListPickerKeys;
      default:
        return kFieldPromptKeys;
    }
  }
  return inputMode == InputMode::None ? kBoardKeys : kBoardPromptKeys;
}

// Every key runs through the table of the open mode.
BoardCmd boardModel::pressKey(const tui::KeyMsg& key) {
  return runKeys(keysNow(), key);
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

}  // namespace cmd::board
