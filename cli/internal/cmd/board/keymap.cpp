#include <algorithm>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/ui/styles.h"

// Every key the board knows, one table per mode. The same rows decide what a key does and
// what the mode's help line shows.
namespace cmd {

using M = boardModel;

const M::keyMap M::kBoardKeys = {{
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
const M::keyMap M::kBoardPromptKeys = {{
                                           {{"esc"}, "", "", &M::cancelPrompt},
                                           {{"enter"}, "", "", &M::submitBoardPrompt},
                                       },
                                       &M::typeInInput};

const M::keyMap M::kDetailKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::nextField},
    {{"k", "up"}, "", "", &M::previousField},
    {{"enter"}, "enter", "edit", &M::enterDetailField},
    {{"r"}, "r", "rm", &M::removeHeldTask},
    {{"esc", "backspace"}, "esc", "back", &M::backToBoard},
    {{"q", "ctrl+c"}, "q", "quit", &M::quit},
}};

const M::keyMap M::kFieldPromptKeys = {{
                                           {{"enter"}, "enter", "save", &M::saveFieldPrompt},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInInput};

const M::keyMap M::kDescriptionKeys = {{
                                           {{"ctrl+s"}, "ctrl+s", "save", &M::saveDescription},
                                           {{"esc"}, "esc", "cancel", &M::cancelPrompt},
                                       },
                                       &M::typeInDescription};

const M::keyMap M::kCalendarKeys = {{
    {{"left", "right", "up", "down", "h", "l", "k", "j"}, "arrows", "navigate", &M::moveCalendar},
    {{"[", "]"}, "[/]", "month", &M::moveCalendar},
    {{"t"}, "t", "today", &M::calendarToday},
    {{"enter"}, "enter", "select", &M::chooseDate},
    {{"x", "backspace"}, "x", "clear", &M::clearDate},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

// The recurrence and assignee pickers.
const M::keyMap M::kListPickerKeys = {{
    {{"j", "down"}, "j/k", "navigate", &M::listDown},
    {{"k", "up"}, "", "", &M::listUp},
    {{"enter"}, "enter", "select", &M::chooseListRow},
    {{"esc"}, "esc", "cancel", &M::cancelPrompt},
}};

const M::keyMap& boardModel::keysNow() const {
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

boardCmd boardModel::pressKey(const tui::KeyMsg& key) {
  const keyMap& keys = keysNow();
  if (!key.paste) {
    for (const keyBinding& binding : keys.bindings) {
      if (std::find(binding.keys.begin(), binding.keys.end(), key.key) != binding.keys.end()) {
        return (this->*binding.run)(key);
      }
    }
  }
  return keys.other ? (this->*keys.other)(key) : boardCmd();
}

// Each key name in DimStyle (InfoStyle while lit), a space and its meaning; two spaces apart.
std::string boardModel::helpLine(const keyMap& keys) const {
  std::string line;
  for (const keyBinding& binding : keys.bindings) {
    if (binding.helpKey.empty()) {
      continue;
    }
    const bool lit = binding.lit && (this->*binding.lit)();
    line += (line.empty() ? "" : "  ") +
            (lit ? ui::InfoStyle : ui::DimStyle).Render(binding.helpKey) + " " +
            std::string(binding.meaning);
  }
  return line;
}

}  // namespace cmd
