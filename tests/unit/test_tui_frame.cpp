/*
 * Checks terminal frame drawing. screenLines splits view text into a Frame of lines capped at the
 * screen height. diffFrame produces the escapes that turn an old frame into a new one, touching
 * only rows that differ. fullFrame clears the screen and redraws everything. Rows are addressed
 * 1-based with cursor-position escapes, and each written row is erased first with ESC[2K.
 */
#include <string>

#include <gtest/gtest.h>

#include "cli/internal/tui/frame.h"

namespace {

using tui::diffFrame;
using tui::Frame;

TEST(ScreenLines, SplitsTheViewAndKeepsWhatFitsTheHeight) {
  // A trailing newline adds no empty line, a height of 0 means no limit, and empty text still
  // gives one empty line.
  EXPECT_EQ(tui::screenLines("a\nb\n", 24), (Frame{"a", "b"}));
  EXPECT_EQ(tui::screenLines("a\n\nc", 24), (Frame{"a", "", "c"}));
  EXPECT_EQ(tui::screenLines("a\nb\nc", 2), (Frame{"a", "b"}));
  EXPECT_EQ(tui::screenLines("a\nb\nc", 0), (Frame{"a", "b", "c"}));
  EXPECT_EQ(tui::screenLines("", 5), (Frame{""}));
}

TEST(DiffFrame, AnUnchangedFrameWritesNothing) {
  Frame frame{"Task Board", "", "\x1b[1mbold\x1b[0m"};
  EXPECT_EQ(diffFrame(frame, frame), "");
}

TEST(DiffFrame, RewritesOnlyTheChangedLine) {
  // Row 2 differs, so the cursor moves to row 2, column 1, the row is erased, and the new text is
  // written.
  EXPECT_EQ(diffFrame({"one", "two", "three"}, {"one", "2", "three"}), "\x1b[2;1H\x1b[2K2");
}

TEST(DiffFrame, ClearsLinesThatAreGoneAndWritesNewOnes) {
  // Rows that are no longer in the frame are erased. A new row that is empty writes nothing,
  // because there was nothing there before.
  EXPECT_EQ(diffFrame({"a", "b", "c"}, {"a"}), "\x1b[2;1H\x1b[2K\x1b[3;1H\x1b[2K");
  EXPECT_EQ(diffFrame({"a"}, {"a", "", "c"}), "\x1b[3;1H\x1b[2Kc");
}

TEST(DiffFrame, ResetsTheStyleAfterStyledContent) {
  // A changed line that contains escapes gets a trailing reset, so its style cannot spill into
  // later output.
  EXPECT_EQ(diffFrame({"x"}, {"\x1b[1mx"}), "\x1b[1;1H\x1b[2K\x1b[1mx\x1b[0m");
}

TEST(FullFrame, ClearsTheScreenAndDrawsEveryNonEmptyLine) {
  // Clearing the whole screen already blanks every row, so empty lines are skipped.
  EXPECT_EQ(tui::fullFrame({"a", "", "c"}), "\x1b[2J\x1b[1;1H\x1b[2Ka\x1b[3;1H\x1b[2Kc");
}

}  // namespace
