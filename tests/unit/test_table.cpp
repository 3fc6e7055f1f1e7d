/*
 * Pins ui::RenderTable's layout: box-drawing borders, one space of padding on each side, columns
 * as wide as their widest cell or header, bold headers and highlighted rows when colour is on, and
 * shrinking columns with an ellipsis to fit a terminal width. topBorder keeps the first line so
 * that width tests compare it with ui::hLine built from the expected column widths instead of
 * whole tables.
 */
#include <gtest/gtest.h>

#include "cli/internal/ui/styles.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string topBorder(const std::string& table) {
  return table.substr(0, table.find('\n'));
}

class Table : public testing::Test {
 protected:
  // There is no TearDown here, but every test in this suite starts uncoloured because SetUp resets
  // the switch.
  void SetUp() override { ui::setColorEnabled(false); }
};

TEST_F(Table, DrawsHeadersRowsAndBorders) {
  EXPECT_EQ(ui::RenderTable({"ID", "Title"}, Rows{{"1", "Buy milk"}, {"22", "Walk"}}, {}, 80),
            "┌────┬──────────┐\n"
            "│ ID │ Title    │\n"
            "├────┼──────────┤\n"
            "│ 1  │ Buy milk │\n"
            "│ 22 │ Walk     │\n"
            "└────┴──────────┘\n");
}

// Headers are padded to the column width inside the bold escape. Row index 1, the second row, gets
// the background on each cell including its padding, with the border characters left outside.
TEST_F(Table, BoldPaddedHeadersAndHighlightedRows) {
  ui::setColorEnabled(true);
  EXPECT_EQ(ui::RenderTable({"ID", "Title"}, Rows{{"1", "Buy milk"}, {"22", "Walk"}}, {1}, 80),
            "┌────┬──────────┐\n"
            "│ \x1b[1mID\x1b[0m │ \x1b[1mTitle   \x1b[0m │\n"
            "├────┼──────────┤\n"
            "│ 1  │ Buy milk │\n"
            "│\x1b[48;5;236m 22 \x1b[0m│\x1b[48;5;236m Walk     \x1b[0m│\n"
            "└────┴──────────┘\n");
}

TEST_F(Table, NoRowsGivesNothing) {
  EXPECT_EQ(ui::RenderTable({"ID", "Title"}, {}, {}, 80), "");
  EXPECT_EQ(ui::RenderTable({}, {}, {}, 80), "");
}

// A table takes the sum of its widths plus 3 per column plus 1, so two columns of 6 fit exactly in
// 19. Each step below that takes one from the widest column, the left one on ties, down to 3. At 5
// the columns stay 3 and 3 although the table overflows.
TEST_F(Table, EqualWidestColumnsShrinkAlternatelyLeftFirst) {
  const Rows rows{{"aaaaaa", "bbbbbb"}};
  const std::pair<int, std::vector<int>> cases[] = {
      {19, {6, 6}}, {18, {5, 6}}, {17, {5, 5}}, {16, {4, 5}},
      {15, {4, 4}}, {13, {3, 3}}, {5, {3, 3}},
  };
  for (const auto& [terminal, widths] : cases) {
    EXPECT_EQ(topBorder(ui::RenderTable({"A", "B"}, rows, {}, terminal)),
              ui::hLine(widths, "┌", "┬", "┐", "─"))
        << "terminal width " << terminal;
  }
  // At 17 the widths are 5 and 5, and each six-letter cell is shown as three letters and an
  // ellipsis.
  EXPECT_EQ(ui::RenderTable({"A", "B"}, rows, {}, 17),
            "┌───────┬───────┐\n"
            "│ A     │ B     │\n"
            "├───────┼───────┤\n"
            "│ aaa…  │ bbb…  │\n"
            "└───────┴───────┘\n");
}

// Columns already narrower than 3 keep their width, and wider ones stop at 3. An eight-letter
// column and a one-letter column therefore need 11 columns, which exceeds a terminal of 10.
TEST_F(Table, ColumnsAreNeverNarrowedBelowThree) {
  EXPECT_EQ(topBorder(ui::RenderTable({"ID", "St"}, Rows{{"abc", "de"}}, {}, 5)),
            ui::hLine({3, 2}, "┌", "┬", "┐", "─"));
  EXPECT_EQ(topBorder(ui::RenderTable({"Name", "X"}, Rows{{"abcdefgh", "y"}}, {}, 10)),
            ui::hLine({3, 1}, "┌", "┬", "┐", "─"));
}

// Missing cells are drawn blank. Cells beyond the header count are dropped and do not widen the
// table.
TEST_F(Table, ShortRowsGetEmptyCellsAndExtraCellsAreIgnored) {
  EXPECT_EQ(ui::RenderTable({"A", "B", "C"}, Rows{{"x"}, {"1", "2", "3", "wide extra"}}, {}, 80),
            "┌───┬───┬───┐\n"
            "│ A │ B │ C │\n"
            "├───┼───┼───┤\n"
            "│ x │   │   │\n"
            "│ 1 │ 2 │ 3 │\n"
            "└───┴───┴───┘\n");
}

// Headers also set the column width, which is why Id is 2 wide for a 1-letter cell. At 15 the
// first column falls to 6, and the header is shortened to five letters and an ellipsis.
TEST_F(Table, HeadersAreShortenedToTheFullColumnWidth) {
  EXPECT_EQ(ui::RenderTable({"Description", "Id"}, Rows{{"short", "1"}}, {}, 15),
            "┌────────┬────┐\n"
            "│ Descr… │ Id │\n"
            "├────────┼────┤\n"
            "│ short  │ 1  │\n"
            "└────────┴────┘\n");
}

// The header's escape sequences count toward the column width, so the column is wider than its one
// visible letter and the cell below is padded to match.
TEST_F(Table, HeadersAreMeasuredWithTheirEscapes) {
  EXPECT_EQ(ui::RenderTable({"\x1b[1mX\x1b[0m"}, Rows{{"a"}}, {}, 80),
            "┌─────────┐\n"
            "│ \x1b[1mX\x1b[0m │\n"
            "├─────────┤\n"
            "│ a       │\n"
            "└─────────┘\n");
}

// The cell's escapes are not counted as visible text. The ten letters are cut to three and an
// ellipsis inside the colour and reset sequences, and the padding follows the reset.
TEST_F(Table, OverlongStyledCellsAreTruncatedKeepingTheirStyle) {
  EXPECT_EQ(ui::RenderTable({"ID", "T"}, Rows{{"1", "\x1b[38;5;14mabcdefghij\x1b[0m"}}, {}, 14),
            "┌────┬───────┐\n"
            "│ ID │ T     │\n"
            "├────┼───────┤\n"
            "│ 1  │ \x1b[38;5;14mabc…\x1b[0m  │\n"
            "└────┴───────┘\n");
}

}  // namespace
