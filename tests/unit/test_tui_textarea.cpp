/*
 * Checks TextArea, the multi-line editor: keys that edit and move across lines, paste, the
 * character limit, focus, and a View built of a gutter, wrapped rows, scrolling and a placeholder.
 * The helpers build a focused area with its cursor at the end of the value, press key names in
 * order, and strip escapes from the view so most results compare as plain text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/tui/text.h"
#include "cli/internal/tui/textarea.h"
#include "cli/internal/ui/styles.h"

namespace {

using tui::KeyMsg;
using tui::TextArea;

// The value is set last, so each case starts with the cursor at the end; "abcd" with left, left,
// enter splits at 2.
TextArea focusedArea(const std::string& value = "", int width = TextArea::kDefaultWidth) {
  TextArea area;
  area.focus();
  area.setWidth(width);
  area.setValue(value);
  return area;
}

void press(TextArea& area, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Sends each key name as a key message without the paste flag.
    area.Update(KeyMsg{key});
  }
}

std::vector<std::string> shown(const TextArea& area) {
  // stripEscapes removes the styling, so rows compare as plain text.
  return tui::splitLines(ui::stripEscapes(area.View()));
}

// The starting value, the keys pressed, and the value and cursor line and column expected
// afterwards.
struct EditCase {
  std::string start;
  std::vector<std::string> keys;
  std::string value;
  int line;
  int column;
};

class TextAreaEditing : public testing::TestWithParam<EditCase> {};

TEST_P(TextAreaEditing, KeysEditAcrossLines) {
  const EditCase& c = GetParam();
  TextArea area = focusedArea(c.start);
  press(area, c.keys);
  EXPECT_EQ(area.value(), c.value);
  EXPECT_EQ(area.cursorLine(), c.line);
  EXPECT_EQ(area.cursorColumn(), c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextAreaEditing,
    testing::Values(EditCase{"", {"a", "b", "enter", "c"}, "ab\nc", 1, 1},
                    EditCase{"abcd", {"left", "left", "enter"}, "ab\ncd", 1, 0},
                    EditCase{"ab\ncd", {"home", "backspace"}, "abcd", 0, 2},
                    EditCase{"ab\ncd", {"up", "delete"}, "abcd", 0, 2},
                    EditCase{"ab\ncd", {"home", "left"}, "ab\ncd", 0, 2},
                    EditCase{"ab\ncd", {"up", "right"}, "ab\ncd", 1, 0},
                    EditCase{"abcd\nxy", {"up"}, "abcd\nxy", 0, 2},
                    EditCase{"abcd\nxy", {"up", "end", "down"}, "abcd\nxy", 1, 2},
                    EditCase{"ab", {"up", "down"}, "ab", 0, 2},
                    EditCase{"héllo\nx", {"up", "right", "backspace"}, "hllo\nx", 0, 1},
                    EditCase{"héllo", {"left", "left", "left", "backspace"}, "hllo", 0, 1},
                    EditCase{"abcd", {"ctrl+a", "right", "ctrl+k"}, "a", 0, 1},
                    EditCase{"abcd", {"left", "ctrl+u"}, "d", 0, 0},
                    EditCase{"ab", {"q", "ctrl+s", "esc", "alt+x"}, "abq", 0, 3}));

TEST(TextArea, PasteKeepsLineBreaks) {
  TextArea area = focusedArea("[]");
  area.Update(KeyMsg{"left"});
  area.Update(KeyMsg{"one\r\ntwo\n", true});
  EXPECT_EQ(area.value(), "[one\ntwo\n]");
  EXPECT_EQ(area.cursorLine(), 2);
  EXPECT_EQ(area.cursorColumn(), 0);
}

TEST(TextArea, LimitCountsCharactersAndLineBreaks) {
  TextArea area = focusedArea();
  area.setCharLimit(5);
  // Each line break counts as one character: "abc", a break and "d" make 5, so "e" and the second
  // enter are dropped.
  press(area, {"a", "b", "c", "enter", "d", "e", "enter"});
  EXPECT_EQ(area.value(), "abc\nd");
  area.setValue("ééééééé");
  // The limit counts "é" as one character, not two bytes.
  EXPECT_EQ(area.value(), "ééééé");
}

TEST(TextArea, DefaultsFitTheDescriptionEditor) {
  TextArea area;
  EXPECT_EQ(area.height(), 6);
  area.focus();
  // One over the default limit; the last "x" is dropped.
  area.setValue(std::string(5001, 'x'));
  EXPECT_EQ(area.value().size(), 5000u);
}

TEST(TextArea, IgnoresKeysWithoutTheFocus) {
  TextArea area;
  // The area is never focused, so the key is ignored.
  area.Update(KeyMsg{"a"});
  EXPECT_EQ(area.value(), "");
}

TEST(TextAreaView, IsHeightRowsOfWidthCellsBehindAGutter) {
  TextArea area;
  area.setWidth(10);
  area.setHeight(3);
  area.setValue("hello\nyou");
  // The gutter "│ " takes 2 of the 10 cells and the text is padded to 8; the third row is blank.
  EXPECT_EQ(shown(area), (std::vector<std::string>{"│ hello   ", "│ you     ", "│         "}));
}

TEST(TextAreaView, WrapsLongLinesAndLeavesRoomForTheCursor) {
  TextArea area = focusedArea("abcdefg", 6);
  area.setHeight(4);
  // Width 6 leaves 4 cells after the gutter, but rows hold only 3 characters so the cursor has
  // room after a full row.
  EXPECT_EQ(shown(area), (std::vector<std::string>{"│ abc ", "│ def ", "│ g   ", "│     "}));
  ui::setColorEnabled(false);
  // With colour off, the cursor at the end of "g" is still a reversed space.
  EXPECT_EQ(tui::splitLines(area.View())[2], "│ g\x1b[7m \x1b[27m  ");
}

TEST(TextAreaView, UpAndDownMoveByWrappedRows) {
  TextArea area = focusedArea("abcdefghi", 6);  // rows abc, def, ghi
  area.Update(KeyMsg{"up"});
  // The end of "def" belongs to the next row, so the cursor stops before "f".
  EXPECT_EQ(area.cursorColumn(), 5);
  area.Update(KeyMsg{"up"});
  // The cursor keeps index 2 in each row: 5 in "def" becomes 2 in "abc", and two downs bring it to
  // 8 in "ghi".
  EXPECT_EQ(area.cursorColumn(), 2);
  area.Update(KeyMsg{"down"});
  area.Update(KeyMsg{"down"});
  EXPECT_EQ(area.cursorColumn(), 8);
}

TEST(TextAreaView, ScrollsToKeepTheCursorRowVisible) {
  TextArea area = focusedArea("1\n2\n3\n4\n5", 6);
  area.setHeight(2);
  EXPECT_EQ(shown(area), (std::vector<std::string>{"│ 4   ", "│ 5   "}));
  press(area, {"up", "up"});
  EXPECT_EQ(shown(area), (std::vector<std::string>{"│ 3   ", "│ 4   "}));
  area.setValue("only");
  // A new value resets the scroll: "only" wraps to "onl" and "y", and both rows show.
  EXPECT_EQ(shown(area), (std::vector<std::string>{"│ onl ", "│ y   "}));
}

TEST(TextAreaView, ShowsThePlaceholderWhileEmpty) {
  ui::setColorEnabled(true);
  TextArea area;
  area.setWidth(20);
  area.setHeight(2);
  area.setPlaceholder("Description...");
  std::vector<std::string> lines = tui::splitLines(area.View());
  ui::setColorEnabled(false);
  // The gutter and the placeholder are grey; the area is not focused, so there is no cursor, and
  // 20 − 2 − 14 leaves 4 cells of padding.
  EXPECT_EQ(lines[0], "\x1b[38;5;240m│\x1b[0m \x1b[38;5;240mDescription...\x1b[0m    ");
  EXPECT_EQ(ui::stripEscapes(lines[1]), "│                   ");
}

}  // namespace
