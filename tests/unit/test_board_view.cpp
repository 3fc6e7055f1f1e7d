/*
 * Checks the task board's rendering against exact text: how the terminal size sets the column
 * width and the number of cards per column, the scroll markers, the whole screen, the colours, and
 * how long titles and details are cut, wrapped and kept from leaking bidi overrides. Each test
 * drives the BoardTest fixture's model by resizing, loading tasks and setting fields such as
 * statusMsg. It then compares screen(), model.View() or a single renderColumn or renderCard
 * result. Helpers strip escape codes and pick out the board box, so most expectations can be
 * written as plain lines. A test's model keeps its size and fields across calls, so steps inside
 * one test build on each other.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/tui/layout.h"
#include "cli/internal/tui/text.h"
#include "tests/unit/board_support.h"

namespace {

using boardtest::BoardTest;
using boardtest::json;
using boardtest::task;
using boardtest::tasksIn;

// Drops escape codes before splitting, so expected lines can be written as plain text; the colour
// test instead splits model.View() directly to see the codes.
std::vector<std::string> lines(const std::string& text) {
  return tui::splitLines(ui::stripEscapes(text));
}

// The lines of the board box: from its top border to its bottom border.
std::vector<std::string> boxLines(const std::string& screen) {
  std::vector<std::string> box;
  bool inside = false;
  for (const std::string& line : tui::splitLines(screen)) {
    // The flag is set before the push so the top border is kept, and the loop breaks after the
    // push so the bottom border is kept too; card borders inside the box start with │ and so never
    // match.
    if (line.starts_with("╭")) {
      inside = true;
    }
    if (inside) {
      box.push_back(line);
    }
    if (line.starts_with("╰")) {
      break;
    }
  }
  return box;
}

// Adds nothing to BoardTest; it only names this group of tests.
class BoardViewTest : public BoardTest {};

TEST_F(BoardViewTest, ColumnWidthFollowsTheTerminalWidth) {
  // A board row is │, three columns, two " │ " separators and │, so board = 3 × column + 8, e.g. 3
  // × 30 + 8 = 98 at width 100.
  struct Case {
    int width;  // 0: no size known yet
    int column;
    int board;
  };
  // The width-0 case must come first: resize is skipped for it and the model keeps the last size
  // set, so a later position would test an earlier case's width. At width 40 the column stays at
  // 20, and the 68-wide board is wider than the terminal.
  for (const Case& c : {Case{0, 24, 80}, Case{80, 24, 80}, Case{100, 30, 98}, Case{40, 20, 68}}) {
    SCOPED_TRACE(c.width);
    if (c.width > 0) {
      resize(c.width, 40);
    }
    load({task("1", "Write report")});
    const std::vector<std::string> box = boxLines(screen());
    // box[1] below is the header row just under the top border; "▸ Pending (1)" is 13 columns
    // wide, hence column − 13 spaces of padding.
    ASSERT_FALSE(box.empty());
    for (const std::string& line : box) {
      // Width is measured in display columns, not bytes, because the border characters take
      // several bytes each.
      EXPECT_EQ(ui::displayWidth(line), c.board) << line;
    }
    // Header of the first column, padded to C, then the separator.
    EXPECT_EQ(box[1], "│▸ Pending (1)" + std::string(c.column - 13, ' ') + " │ " +
                          tui::padRight("  In Progress (0)", c.column) + " │ " +
                          tui::padRight("  On Hold (0)", c.column) + "│");
  }
}

TEST_F(BoardViewTest, ColumnShowsTheCardsThatFitAndCountsTheRest) {
  const std::vector<json> ten = tasksIn("pending", 10);
  // Height 30 with no status and no notice leaves 21 lines.
  std::vector<std::string> top = lines(model.renderColumn(0, ten, 24, 21));
  // Header, four 4-line cards and the "↓ 6 more" line make 18; a fifth card would need 1 + 20 + 1
  // = 22 lines, one more than 21.
  ASSERT_EQ(top.size(), 1u + 4 * 4 + 1);
  // Index 0 is the column header and index 1 the first card's top border, so index 2 is its title;
  // each further card is 4 lines down, so index 14 is Task 3.
  EXPECT_EQ(top[2], "│● Task 0              │");
  EXPECT_EQ(top[14], "│● Task 3              │");
  // 10 tasks − 4 shown = 6 more.
  EXPECT_EQ(top.back(), "  ↓ 6 more");

  // Scrolls three cards down, with the cursor on Task 3, the first card now shown.
  model.board.scrollOffset[0] = 3;
  model.board.rowCursors[0] = 3;
  std::vector<std::string> scrolled = lines(model.renderColumn(0, ten, 24, 21));
  // The "↑ 3 more" line uses one of the three spare lines, so four cards still fit: 1 + 1 + 16 + 1
  // = 19 ≤ 21.
  ASSERT_EQ(scrolled.size(), 1u + 1 + 4 * 4 + 1);
  EXPECT_EQ(scrolled[1], "  ↑ 3 more");
  // The up marker shifts every index by one: 3 is Task 3's title and 15 is Task 6's.
  EXPECT_EQ(scrolled[3], "│● Task 3              │");
  EXPECT_EQ(scrolled[15], "│● Task 6              │");
  // 10 − 3 above − 4 shown = 3 below.
  EXPECT_EQ(scrolled.back(), "  ↓ 3 more");
}

TEST_F(BoardViewTest, StatusAndNoticeEachTakeALineFromTheColumns) {
  resize(80, 30);
  load(tasksIn("pending", 10));
  // With no status or notice, height 30 gives 21 column lines and four cards, as in the test
  // above.
  EXPECT_NE(screen().find("↓ 6 more"), std::string::npos);
  model.statusMsg = "Done: x";
  model.updateNotice = "Update available";
  // 19 lines: b = 18, v = 4, then (18 - 1) / 4 = 4 cards.
  EXPECT_NE(screen().find("↓ 6 more"), std::string::npos);
  // Two rows fewer leaves 17 lines: b = 16 and (16 − 1) / 4 = 3 cards, so 10 − 3 = 7 more.
  resize(80, 28);
  EXPECT_NE(screen().find("↓ 7 more"), std::string::npos);
}

TEST_F(BoardViewTest, TinyHeightStillShowsOneCard) {
  // Height 30 leaves 21 column lines, so 9 go elsewhere; at height 5 nothing is left, yet one card
  // is still drawn and the other two are counted.
  resize(80, 5);
  load(tasksIn("pending", 3));
  const std::string shown = screen();
  EXPECT_NE(shown.find("Task 0"), std::string::npos);
  EXPECT_EQ(shown.find("Task 1"), std::string::npos);
  EXPECT_NE(shown.find("↓ 2 more"), std::string::npos);
}

// Joins count copies of unit; a count of zero or less gives an empty string.
std::string repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += unit;
  }
  return out;
}

// One line of the board box at C = 24: three column cells and the separators.
std::string boxRow(const std::string& a, const std::string& b, const std::string& c) {
  return "│" + tui::padRight(a, 24) + " │ " + tui::padRight(b, 24) + " │ " + tui::padRight(c, 24) +
         "│";
}

TEST_F(BoardViewTest, WholeScreen) {
  resize(80, 30);
  // The numeric tag 3 is left out of the details line, and the archived task appears in no column
  // and in neither count.
  load({task("a1", "Buy milk", "pending",
             {{"priority", "high"}, {"project", "home"}, {"tags", {"shop", 3, "food"}}}),
        task("a2", "Fix bike", "done"), task("a3", "Odd", "archived")});
  // A card is 24 wide: two corners around 22 dashes.
  const std::string card = repeat("─", 22);
  // Only the first row of an empty column says "No tasks"; its lower rows are blank.
  const std::vector<std::string> box = {
      "╭" + repeat("─", 78) + "╮",
      boxRow("▸ Pending (1)", "  In Progress (0)", "  On Hold (0)"),
      boxRow("╭" + card + "╮", "  No tasks", "  No tasks"),
      boxRow("│● Buy milk            │", "", ""),
      boxRow("│  home · #shop #food  │", "", ""),
      boxRow("╰" + card + "╯", "", ""),
      "╰" + repeat("─", 78) + "╯",
  };
  const std::string help =
      "h/l column  j/k task  enter detail  a add  s start  d done  e edit  r rm  p filter  "
      "/ search  m mine  q quit\n";
  // The done and archived tasks add nothing to med, though a task with no priority counts as med
  // in the loading test below, so the priority counts cover active tasks only.
  std::string expected = "Task Board\nactive: 1  done: 1  high:1  med:0  low:0\n\n";
  for (const std::string& line : box) {
    expected += line + "\n";
  }
  // With no status, input or notice, two empty lines separate the box from the help line; the
  // expected text has no escape codes, unlike model.View() in the colour test.
  EXPECT_EQ(screen(), expected + "\n\n" + help);

  model.statusMsg = "Started: Buy milk";
  model.updateNotice = "Update available: 0.1.0 → 0.2.0 — run \"task update\"";
  // Add mode with a placeholder draws an input line with the "Add task: > " prompt.
  model.inputMode = cmd::board::InputMode::Add;
  model.input.setPlaceholder("Task title...");
  // Between the box and help the lines become empty, status, empty, input, empty; the update
  // notice is printed after the help line.
  EXPECT_EQ(screen(), expected + "\nStarted: Buy milk\n\nAdd task: > Task title...\n\n" + help +
                          "Update available: 0.1.0 → 0.2.0 — run \"task update\"\n");
}

TEST_F(BoardViewTest, ColoursOfStatusCardsAndMarkers) {
  load({task("a1", "Buy milk", "pending", {{"priority", "low"}}), task("b1", "Nap", "on_hold")});
  model.statusMsg = "Task not found";
  model.statusIsError = true;
  // View() keeps escape codes, so the expectations are built with the same ui styles.
  const std::string view = model.View();
  // An error status gets the "Error: " prefix and ErrorStyle.
  EXPECT_NE(view.find(ui::ErrorStyle.render("Error: Task not found")), std::string::npos);
  // The selected column's ▸ marker is styled on its own, with the header text after it unstyled.
  EXPECT_NE(view.find(ui::InfoStyle.render("▸") + " Pending (1)"), std::string::npos);
  // A low-priority task's dot is dimmed, with the title after it unstyled.
  EXPECT_NE(view.find(ui::DimStyle.render("●") + " Buy milk"), std::string::npos);
  // Only the selected column's cursor card is drawn in cyan; the row of the cards' tops shows
  // which one.
  const std::string cyanBorder = "\x1b[38;5;14m╭";
  // Both prefixes are 256-colour ANSI foreground codes followed by a card's top-left corner, so
  // each find hits the first card top drawn in that colour.
  const std::string greyBorder = "\x1b[38;5;240m╭";
  // Index 5 is the row of card tops: the title, counts, empty line, box border and headers come
  // first.
  std::string tops = tui::splitLines(view)[5];
  ASSERT_NE(tops.find(cyanBorder), std::string::npos);
  // With the cursor in Pending, the cyan card is left of On Hold's grey one.
  EXPECT_LT(tops.find(cyanBorder), tops.find(greyBorder));
  // Column 2 is On Hold; moving there makes its card the cyan one and Pending's card grey.
  model.board.colCursor = 2;
  const std::string moved = model.View();
  EXPECT_NE(moved.find(ui::WarnStyle.render("●") + " Nap"), std::string::npos);
  tops = tui::splitLines(moved)[5];
  ASSERT_NE(tops.find(cyanBorder), std::string::npos);
  EXPECT_LT(tops.find(greyBorder), tops.find(cyanBorder));
  model.statusIsError = false;
  // Without the error flag the same message gets SuccessStyle and no "Error: " prefix.
  EXPECT_NE(model.View().find(ui::SuccessStyle.render("Task not found")), std::string::npos);
}

TEST_F(BoardViewTest, LongRecurringTitleIsCut) {
  const json t = task("r1", "123456789012345678", "pending", {{"recurrence", "weekly"}});
  // Width 20 leaves 18 columns between the card's borders.
  const std::vector<std::string> card = lines(model.renderCard(t, 20, false));
  ASSERT_EQ(card.size(), 4u);
  // "● ↻ " uses 4 of the 18 columns and a trailing space 1, leaving 13 for the title, so the
  // 18-digit title becomes 12 digits plus "…".
  EXPECT_EQ(card[1], "│● ↻ 123456789012… │");
  const json fits = task("r2", "1234567890123", "pending", {{"recurrence", "weekly"}});
  // A 13-digit title fills those 13 columns exactly and is not cut.
  EXPECT_EQ(lines(model.renderCard(fits, 20, false))[1], "│● ↻ 1234567890123 │");
}

TEST_F(BoardViewTest, LongDetailsWrapInsideTheCard) {
  const json t =
      task("w1", "Wrap", "pending", {{"project", "a-very-long-project-name"}, {"tags", {"x"}}});
  const std::vector<std::string> card = lines(model.renderCard(t, 20, false));
  // The details need two rows, so the card has 5 lines instead of 4.
  ASSERT_EQ(card.size(), 5u);
  // The first row keeps the two-space indent and breaks mid-word after 16 characters; the rest has
  // no indent and is padded, "ect-name · #x" being 13 columns plus 5 spaces.
  EXPECT_EQ(card[2], "│  a-very-long-proj│");
  EXPECT_EQ(card[3], "│ect-name · #x     │");
}

// A collaborator's override is closed inside the card, where the title is cut and where the
// details wrap, before the card's border; control characters are drawn as stand-ins.
TEST_F(BoardViewTest, CardsCloseBidiControlsAndShowStandIns) {
  // U+202E is RIGHT-TO-LEFT OVERRIDE and U+202C is POP DIRECTIONAL FORMATTING, which ends it.
  const std::string rlo = "\u202E", pdf = "\u202C";
  const json t = task("b1", rlo + "123456789012345678", "pending",
                      {{"project", rlo + "a-very-long-project\tname"}});
  const std::vector<std::string> card = lines(model.renderCard(t, 20, false));
  ASSERT_EQ(card.size(), 5u);
  // The cut title gets the PDF before the ellipsis, so "…" and the border after it lie outside the
  // override.
  EXPECT_EQ(card[1], "│● " + rlo + "1234567890123" + pdf + "…  │");
  // The wrapped row that still has the override open ends with a PDF before the border.
  EXPECT_EQ(card[2], "│  " + rlo + "a-very-long-proj" + pdf + "│");
  // The tab in the project shows as U+2409, and this row also ends with a PDF before its padding.
  EXPECT_EQ(card[3], "│ect\u2409name" + pdf + "          │");
}

TEST_F(BoardViewTest, LoadingReplacesTheColumnsButNotTheCounts) {
  load({task("a1", "Buy milk")});
  // Loading is set after load, so the counts come from the loaded task while "Loading..." takes
  // the box's place.
  model.loading = true;
  EXPECT_TRUE(screen().starts_with(
      "Task Board\nactive: 1  done: 0  high:0  med:1  low:0\n\nLoading...\n\n\nh/l column"))
      << screen();
}

TEST_F(BoardViewTest, HeaderShowsFilters) {
  // The filters are set before load({}) and appear in the title line even with no tasks.
  model.board.projectFilter = "home";
  model.board.searchFilter = "milk";
  load({});
  EXPECT_EQ(lines(model.View())[0], "Task Board  project: home  search: milk");
}

}  // namespace
