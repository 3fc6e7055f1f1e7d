/*
 * Checks TextInput, the single-line field: editing keys at the cursor, paste joined onto one line,
 * a character limit counted in characters, focus gating, and a View made of a prompt, a grey
 * placeholder and a reverse-video cursor. The helpers build a focused input whose cursor starts at
 * the end of its value and send key names one at a time.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/tui/textinput.h"
#include "cli/internal/ui/styles.h"

namespace {

using tui::KeyMsg;
using tui::TextInput;

TextInput focusedInput(const std::string& value = "") {
  TextInput input;
  input.focus();
  input.setValue(value);
  return input;
}

void press(TextInput& input, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    input.Update(KeyMsg{key});
  }
}

struct EditCase {
  std::string start;
  std::vector<std::string> keys;
  std::string value;
  int cursor;
};

class TextInputEditing : public testing::TestWithParam<EditCase> {};

TEST_P(TextInputEditing, KeysEditAtTheCursor) {
  const EditCase& c = GetParam();
  TextInput input = focusedInput(c.start);
  press(input, c.keys);
  EXPECT_EQ(input.value(), c.value);
  EXPECT_EQ(input.cursor(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextInputEditing,
    testing::Values(
        EditCase{"", {"a", "b", "c"}, "abc", 3}, EditCase{"abc", {"left", "left", "X"}, "aXbc", 2},
        EditCase{"abc", {"backspace"}, "ab", 2}, EditCase{"abc", {"home", "backspace"}, "abc", 0},
        EditCase{"abc", {"home", "delete"}, "bc", 0}, EditCase{"abc", {"delete"}, "abc", 3},
        EditCase{"abc", {"ctrl+a", "right", "ctrl+e"}, "abc", 3},
        EditCase{"abc", {"home", "end", "left"}, "abc", 2},
        EditCase{"abc", {"right", "right"}, "abc", 3},
        EditCase{"abcd", {"left", "left", "ctrl+u"}, "cd", 0},
        EditCase{"abcd", {"left", "left", "ctrl+k"}, "ab", 2},
        EditCase{"héllo", {"left", "left", "left", "backspace"}, "hllo", 1},
        EditCase{"e\xcc\x81", {"left"}, "e\xcc\x81", 0},
        EditCase{"ab", {" ", "q", "/"}, "ab q/", 5},
        EditCase{"ab", {"ctrl+c", "alt+j", "esc", "enter", "tab", "up"}, "ab", 2}));

TEST(TextInput, PasteInsertsTheTextOnOneLine) {
  TextInput input = focusedInput("[]");
  input.Update(KeyMsg{"left"});
  // The line break in the paste becomes a space; the cursor lands after "two", at 8.
  input.Update(KeyMsg{"one\ntwo", true});
  EXPECT_EQ(input.value(), "[one two]");
  EXPECT_EQ(input.cursor(), 8);
}

TEST(TextInput, LimitCountsCharactersNotBytes) {
  TextInput input = focusedInput();
  // 201 "é" typed against the default limit: 200 are kept, at 2 bytes each, which makes 400 bytes.
  for (int i = 0; i < 201; ++i) {
    input.Update(KeyMsg{"é"});
  }
  EXPECT_EQ(input.value().size(), 400u);
  input.setCharLimit(3);
  // setValue cuts the value to the limit and puts the cursor at its end, 3.
  input.setValue("abcdef");
  EXPECT_EQ(input.value(), "abc");
  EXPECT_EQ(input.cursor(), 3);
  input.setValue("ab");
  // A paste also obeys the limit, so only "x" fits.
  input.Update(KeyMsg{"xyz", true});
  EXPECT_EQ(input.value(), "abx");
}

TEST(TextInput, IgnoresKeysWithoutTheFocus) {
  TextInput input;
  input.Update(KeyMsg{"a"});
  EXPECT_EQ(input.value(), "");
  input.focus();
  input.Update(KeyMsg{"a"});
  input.blur();
  // After blur, "b" is ignored and the earlier "a" stays.
  input.Update(KeyMsg{"b"});
  EXPECT_EQ(input.value(), "a");
  EXPECT_FALSE(input.focused());
}

TEST(TextInput, SetValueMovesTheCursorToTheEnd) {
  TextInput input = focusedInput("hello");
  input.Update(KeyMsg{"home"});
  input.setValue("new text");
  input.Update(KeyMsg{"!"});
  EXPECT_EQ(input.value(), "new text!");
}

class TextInputView : public testing::Test {
 protected:
  // Colour is global, so the view tests turn it on and TearDown turns it back off.
  void SetUp() override { ui::setColorEnabled(true); }
  void TearDown() override { ui::setColorEnabled(false); }
};

TEST_F(TextInputView, ShowsThePlaceholderInGreyWhileEmpty) {
  TextInput input;
  input.setPlaceholder("Task title...");
  EXPECT_EQ(input.View(), "> \x1b[38;5;240mTask title...\x1b[0m");
  input.focus();
  // With focus but no value, the cursor reverses the placeholder's first character and the rest
  // stays grey.
  EXPECT_EQ(input.View(), "> \x1b[7mT\x1b[27m\x1b[38;5;240mask title...\x1b[0m");
}

TEST_F(TextInputView, ShowsTheCursorInReverseVideoOnlyWithTheFocus) {
  TextInput input = focusedInput("ab");
  input.setPlaceholder("unused");
  EXPECT_EQ(input.View(), "> ab\x1b[7m \x1b[27m");
  input.Update(KeyMsg{"left"});
  EXPECT_EQ(input.View(), "> a\x1b[7mb\x1b[27m");
  input.blur();
  // Without focus no cursor is drawn; the placeholder is not shown because the value is not empty.
  EXPECT_EQ(input.View(), "> ab");
}

TEST_F(TextInputView, KeepsTheCursorVisibleWithColourOff) {
  ui::setColorEnabled(false);
  TextInput input = focusedInput();
  input.setPlaceholder("Search tasks...");
  input.setPrompt(": ");
  // With colour off the grey disappears but the reverse video stays, so the cursor can still be
  // seen; the prompt is replaced by ": ".
  EXPECT_EQ(input.View(), ": \x1b[7mS\x1b[27mearch tasks...");
}

}  // namespace
