/*
 * Renders the board screen as one string from the model's state; when a task is open in detail
 * mode, the detail view is returned instead. View stacks the header, the active and done counts,
 * and the three columns side by side in a rounded box. Below them come the status, the prompt, the
 * help and the update notice. The terminal height sets how many rows each column gets, and
 * renderColumn shows a scrolled window of cards with more-above and more-below lines.
 */
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/text/bidi.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/tui/layout.h"
#include "cli/internal/tui/text.h"
#include "cli/internal/ui/styles.h"

// The board screen: header, counts, the three columns of cards, status, prompt and help.
namespace cmd::board {

namespace {

constexpr int kGrey = 240;
constexpr int kCyan = 14;
// Rows budgeted per card when fitting a column: the two-line minimum body plus the box's two
// border lines.
constexpr int kCardLines = 4;

// A done task counts as done whatever its column. Any other task counts as active only when it has
// a board column (columnOf not negative), and only active tasks are counted by priority.
std::string countsLine(const std::vector<json>& tasks) {
  int active = 0;
  int done = 0;
  std::array<int, taskmodel::kPriorities.size()> byPriority{};
  for (const json& task : tasks) {
    if (api::str(task, "status") == taskmodel::kDone) {
      ++done;
      continue;
    }
    if (taskmodel::columnOf(task) < 0) {
      continue;
    }
    ++active;
    const std::string priority = taskmodel::priorityOf(task);
    for (size_t i = 0; i < byPriority.size(); ++i) {
      // Adds 1 only to the slot whose wire value matches, so a priority matching none is counted
      // as active but in no slot.
      byPriority[i] += priority == taskmodel::kPriorities[i].wire;
    }
  }
  std::string line = fmt::format("{} {}  {} {}", ui::DimStyle.render("active:"), active,
                                 ui::DimStyle.render("done:"), done);
  for (size_t i = 0; i < byPriority.size(); ++i) {
    const taskmodel::Priority& priority = taskmodel::kPriorities[i];
    line += "  " + priority.style->render(fmt::format("{}:{}", priority.countLabel, byPriority[i]));
  }
  return line;
}

std::string headerLine(const std::string& project, const std::string& search) {
  std::string line = ui::BoldStyle.render("Task Board");
  if (!project.empty()) {
    line += "  " + ui::DimStyle.render("project: " + project);
  }
  if (!search.empty()) {
    line += "  " + ui::DimStyle.render("search: " + search);
  }
  return line;
}

std::string promptLabel(InputMode inputMode, const std::string& editField) {
  if (inputMode == InputMode::Add) {
    return "Add task";
  }
  if (inputMode == InputMode::Edit) {
    return editField.empty() ? "Edit field" : "Edit " + editField;
  }
  if (inputMode == InputMode::Filter) {
    return "Filter";
  }
  if (inputMode == InputMode::Search) {
    return "Search";
  }
  return "";
}

std::string cardMarker(const json& task) {
  return taskmodel::inPriorityStyle(taskmodel::priorityOf(task), "●");
}

// A title longer than innerWidth - 3 characters is cut to innerWidth - 4, passed through
// text::closeBidi, and given an ellipsis. With innerWidth 20, a 25-character title becomes 16
// characters plus the ellipsis.
std::string cardTitle(const json& task, int innerWidth) {
  std::string title = taskmodel::markedTitle(task);
  if (tui::charCount(title) > innerWidth - 3) {
    title = text::closeBidi(tui::firstChars(title, innerWidth - 4)) + "…";
  }
  return title;
}

// Joins the project, the formatted due date and the space-separated #tags with middle dots,
// indented two spaces; the result is empty when the task has none of these.
std::string cardDetails(const json& task, dates::Date today) {
  std::vector<std::string> items;
  if (std::string project = api::str(task, "project"); !project.empty()) {
    items.push_back(project);
  }
  if (std::string due = api::str(task, "due_date"); !due.empty()) {
    items.push_back(dates::formatDueDate(due, today));
  }
  std::vector<std::string> tags;
  for (const std::string& tag : taskmodel::tagsOf(task)) {
    tags.push_back("#" + tag);
  }
  if (!tags.empty()) {
    items.push_back(fmt::format("{}", fmt::join(tags, " ")));
  }
  return items.empty() ? "" : "  " + fmt::format("{}", fmt::join(items, " · "));
}

}  // namespace

// The outcome often quotes the service (its error, a task's title).
std::string boardModel::statusLine() const {
  // Sanitized before styling; an error also gets the "Error: " prefix.
  const std::string shown = text::sanitizeLine(statusMsg);
  return statusIsError ? ui::ErrorStyle.render("Error: " + shown) : ui::SuccessStyle.render(shown);
}

std::string boardModel::View() const {
  if (quitting) {
    return "";
  }
  if (detail.detailMode && detail.detailTask) {
    return viewDetail();
  }
  // A width of 0 (unknown) is taken as 80. Each column gets a third of what remains after the
  // box's two borders and two three-column separators, never less than 20: at 80 columns, (80 - 8)
  // / 3 = 24.
  const int screenWidth = width == 0 ? 80 : width;
  const int columnWidth = std::max((screenWidth - 8) / 3, 20);
  // Rows left for cards are the height less 9 fixed lines, less one each for a status message and
  // an update notice, but never below 5.
  int available = height - 9 - (statusMsg.empty() ? 0 : 1) - (updateNotice.empty() ? 0 : 1);
  available = std::max(available, 5);

  std::string view = headerLine(board.projectFilter, board.searchFilter) + "\n";
  view += countsLine(tasks) + "\n\n";
  if (loading) {
    view += ui::DimStyle.render("Loading...") + "\n";
  } else {
    const Columns cols = columnTasks();
    std::vector<std::string> blocks;
    int tallest = 0;
    for (int i = 0; i < taskmodel::kColumnCount; ++i) {
      blocks.push_back(renderColumn(i, cols[i], columnWidth, available));
      // The separators are as tall as the tallest column, so the joined block has even height.
      tallest = std::max(tallest, static_cast<int>(tui::splitLines(blocks.back()).size()));
    }
    const std::string separator = tui::joinLines(
        std::vector<std::string>(tallest, " " + ui::Style().foreground(kGrey).render("│") + " "));
    const std::string joinedColumns =
        tui::joinHorizontal({blocks[0], separator, blocks[1], separator, blocks[2]});
    view += tui::roundedBox(joinedColumns, {.borderColour = kGrey}) + "\n";
  }
  view += "\n";
  if (!statusMsg.empty()) {
    view += statusLine() + "\n";
  }
  if (inputMode != InputMode::None) {
    view +=
        "\n" + ui::BoldStyle.render(promptLabel(inputMode, editField)) + ": " + input.View() + "\n";
  }
  view += "\n" + helpLine(kBoardKeys) + "\n";
  if (!updateNotice.empty()) {
    view += ui::WarnStyle.render(text::sanitizeLine(updateNotice)) + "\n";  // quotes the manifest
  }
  return view;
}

std::string boardModel::renderColumn(int index, const std::vector<json>& list, int columnWidth,
                                     int available) const {
  const int n = static_cast<int>(list.size());
  const std::string marker = index == board.colCursor ? ui::InfoStyle.render("▸") : " ";
  std::vector<std::string> lines{tui::padRight(
      fmt::format("{} {} ({})", marker, taskmodel::statusInColumn(index).columnTitle, n),
      columnWidth)};
  if (n == 0) {
    lines.push_back(ui::DimStyle.render("  No tasks"));
    return tui::joinLines(lines);
  }
  const int offset = board.scrollOffset[index];
  // Room for cards is the column's rows less the title line and, when scrolled, the more-above
  // line. If not every remaining card fits, the count is worked out again with one row kept for
  // the more-below line, and at least one card is always shown. For available 20, offset 0 and 12
  // cards: room is 19, 19 / 4 gives 4 cards, not all fit, (19 - 1) / 4 is still 4, so last is 4.
  const int room = available - 1 - (offset > 0 ? 1 : 0);
  int last = std::min(n, offset + std::max(room / kCardLines, 1));
  if (last < n) {
    last = std::min(n, offset + std::max((room - 1) / kCardLines, 1));
  }
  if (offset > 0) {
    lines.push_back(ui::DimStyle.render(fmt::format("  ↑ {} more", offset)));
  }
  for (int card = offset; card < last; ++card) {
    // Only the row cursor's card in the cursor's column is highlighted.
    const bool selected = index == board.colCursor && card == board.rowCursors[index];
    lines.push_back(renderCard(list[card], columnWidth, selected));
  }
  if (last < n) {
    lines.push_back(ui::DimStyle.render(fmt::format("  ↓ {} more", n - last)));
  }
  return tui::joinLines(lines);
}

std::string boardModel::renderCard(const json& task, int columnWidth, bool selected) const {
  // Inner width is the column less two border columns, at least 6.
  const int inner = std::max(columnWidth - 2, 6);
  // Cards are drawn from api::printable(task) rather than from the raw task.
  const json shown = api::printable(task);
  const std::string text =
      cardMarker(shown) + " " + cardTitle(shown, inner) + "\n" + cardDetails(shown, deps->today());
  return tui::roundedBox(
      text,
      {.width = inner, .borderColour = selected ? kCyan : kGrey, .minHeight = 2, .wrap = true});
}

}  // namespace cmd::board
