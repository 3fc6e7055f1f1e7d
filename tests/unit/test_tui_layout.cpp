/*
 * Checks the text layout helpers: rounded boxes, blocks joined side by side or stacked, and
 * padding or cutting lines to a width. Widths are counted in terminal cells, so a CJK character
 * takes two cells and styling escapes take none. The colour setting is global, so the fixture
 * turns it off before each test and the expected strings carry no escapes; the colour tests turn
 * it on and back off themselves.
 */
#include <string>

#include <gtest/gtest.h>

#include "cli/internal/tui/layout.h"
#include "cli/internal/ui/styles.h"

namespace {

class Layout : public testing::Test {
 protected:
  // Colour is process-wide state, so it is reset here for every test in case an earlier test left
  // it on.
  void SetUp() override { ui::setColorEnabled(false); }
};

TEST_F(Layout, BoxFitsTheWidestLine) {
  // The widest line, "cde", is 3 cells, so the edges get 3 dashes and "ab" is padded with one
  // space.
  EXPECT_EQ(tui::roundedBox("ab\ncde"), "╭───╮\n│ab │\n│cde│\n╰───╯");
}

TEST_F(Layout, BoxWithAFixedWidthShortensWiderLines) {
  // The box is 5 cells wide inside: "abcdefgh" becomes "abc", an ellipsis and a space, and "xy"
  // gets 3 spaces.
  EXPECT_EQ(tui::roundedBox("abcdefgh\nxy", {.width = 5}), "╭─────╮\n│abc… │\n│xy   │\n╰─────╯");
}

TEST_F(Layout, BoxCanWrapAndHaveAMinimumHeight) {
  EXPECT_EQ(tui::roundedBox("abcdefgh", {.width = 4, .wrap = true}),
            "╭────╮\n│abcd│\n│efgh│\n╰────╯");
  // minHeight 2 adds a blank row under the single line; "● a" takes 3 cells and is padded to 4.
  EXPECT_EQ(tui::roundedBox("● a", {.width = 4, .minHeight = 2}), "╭────╮\n│● a │\n│    │\n╰────╯");
}

TEST_F(Layout, BoxMeasuresWideCharactersInCells) {
  // Each CJK character is two cells, so "日本" fills all 4 and "ab" is padded with 2 spaces.
  EXPECT_EQ(tui::roundedBox("日本\nab"), "╭────╮\n│日本│\n│ab  │\n╰────╯");
}

// Not a fixture test, so colour is switched on here and off again at the end; every border piece
// is wrapped in its own colour escape and reset, while the content stays unstyled.
TEST(LayoutColour, BoxDrawsTheBorderInItsColour) {
  ui::setColorEnabled(true);
  EXPECT_EQ(tui::roundedBox("a", {.borderColour = 240}),
            "\x1b[38;5;240m╭─╮\x1b[0m\n"
            "\x1b[38;5;240m│\x1b[0ma\x1b[38;5;240m│\x1b[0m\n"
            "\x1b[38;5;240m╰─╯\x1b[0m");
  ui::setColorEnabled(false);
}

TEST_F(Layout, JoinHorizontalAlignsAtTheTopAndPadsEachBlock) {
  // Blocks align at the top and each is padded to its own width: "a" becomes "a ", the one-row "x"
  // block becomes a space in rows 2 and 3, giving "a x1", "bb 2" and "   3".
  EXPECT_EQ(tui::joinHorizontal({"a\nbb", "x", "1\n2\n3"}), "a x1\nbb 2\n   3");
  // "日" is two cells wide, so "ab" needs no padding, and the missing second row of "|" becomes a
  // space.
  EXPECT_EQ(tui::joinHorizontal({"日\nab", "|"}), "日|\nab ");
}

TEST_F(Layout, JoinHorizontalPadsStyledLinesByWhatTheyShow) {
  ui::setColorEnabled(true);
  // Colour is switched off again before the check, so a failure does not leave it on for later
  // tests.
  std::string joined = tui::joinHorizontal({"\x1b[1mab\x1b[0m\nc", "|"});
  ui::setColorEnabled(false);
  // The bold escapes take no cells, so the first block is 2 cells wide: "c" gets one space, plus
  // one more for the missing row of "|".
  EXPECT_EQ(joined, "\x1b[1mab\x1b[0m|\nc  ");
}

TEST_F(Layout, JoinVerticalPadsEveryLineToTheWidest) {
  // The widest line is "def" at 3 cells, so "ab" and "c" are padded to 3.
  EXPECT_EQ(tui::joinVertical({"ab", "c\ndef"}), "ab \nc  \ndef");
}

TEST_F(Layout, PaddingAndFitting) {
  EXPECT_EQ(tui::padRight("ab", 4), "ab  ");
  // padRight only pads; it never cuts a longer line.
  EXPECT_EQ(tui::padRight("abcdef", 4), "abcdef");
  // "日本語" is 6 cells; fitting it into 4 keeps "日" (2), an ellipsis (1) and a space (1).
  EXPECT_EQ(tui::fitWidth("日本語", 4), "日… ");
  EXPECT_EQ(tui::fitWidth("ab", 3), "ab ");
  // The result is the widest line in cells: "日本" is 4.
  EXPECT_EQ(tui::blockWidth("a\n日本\nabc"), 4);
}

TEST_F(Layout, ABoardLikeScreenLinesUp) {
  std::string column = tui::joinVertical({"Pending (1)", tui::roundedBox("● x", {.width = 8})});
  // Four rows, matching the column: a title over a three-row box.
  std::string separator = " │ \n │ \n │ \n │ ";
  std::string board = tui::roundedBox(tui::joinHorizontal({column, separator, "On Hold (0)"}));
  // The column is 11 cells ("Pending (1)"; the box is 8 plus 2 borders), the separator is 3 and
  // "On Hold (0)" is 11, so the outer box is 25 cells wide inside.
  EXPECT_EQ(board,
            "╭─────────────────────────╮\n"
            "│Pending (1) │ On Hold (0)│\n"
            "│╭────────╮  │            │\n"
            "││● x     │  │            │\n"
            "│╰────────╯  │            │\n"
            "╰─────────────────────────╯");
}

}  // namespace
