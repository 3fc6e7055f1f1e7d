/*
 * Checks the UTF-8 text helpers used by the editors: counting and cutting by code points, stepping
 * over whole grapheme clusters by byte offset, inserting, splitting and joining lines, wrapping by
 * cells while keeping styling intact, cleaning typed input, and drawing the cursor in reverse
 * video.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/tui/text.h"

namespace {

using Lines = std::vector<std::string>;

TEST(CharCount, CountsCodePointsNotBytes) {
  // "é" is two bytes but counts as one.
  EXPECT_EQ(tui::charCount("héllo"), 5);
  EXPECT_EQ(tui::charCount("日本"), 2);
  EXPECT_EQ(tui::firstChars("héllo", 2), "hé");
  EXPECT_EQ(tui::firstChars("ab", 5), "ab");
}

TEST(Boundaries, StepOverWholeClusters) {
  // The bytes are a(0), e(1), a combining mark(2–3) and z(4), so the cluster "é" runs from byte 1
  // to byte 4.
  std::string text = "ae\xcc\x81z";  // a, é (two code points), z
  EXPECT_EQ(tui::nextBoundary(text, 1), 4u);
  EXPECT_EQ(tui::previousBoundary(text, 4), 1u);
  // At either end of the text the boundary stays put.
  EXPECT_EQ(tui::nextBoundary(text, text.size()), text.size());
  EXPECT_EQ(tui::previousBoundary(text, 0), 0u);
}

TEST(InsertAt, MovesPastACombiningMarkThatJoinsTheInsertion) {
  std::string line = "ab";
  // Returns the byte offset just after the inserted text.
  EXPECT_EQ(tui::insertAt(line, 1, "x"), 2u);
  EXPECT_EQ(line, "axb");
  std::string accented = "\xcc\x81";
  // Inserting "e" before a lone combining mark joins the two into one cluster, so the offset
  // returned is past the mark: 1 + 2 = 3.
  EXPECT_EQ(tui::insertAt(accented, 0, "e"), 3u);
  EXPECT_EQ(accented, "e\xcc\x81");
}

TEST(SplitLines, KeepsEmptyLines) {
  EXPECT_EQ(tui::splitLines("a\nb"), (Lines{"a", "b"}));
  // A trailing newline gives an empty last line, and empty input gives one empty line.
  EXPECT_EQ(tui::splitLines("a\n"), (Lines{"a", ""}));
  EXPECT_EQ(tui::splitLines(""), (Lines{""}));
  EXPECT_EQ(tui::joinLines({"a", "", "b"}), "a\n\nb");
}

TEST(WrapCells, CutsAtTheWidthInCells) {
  EXPECT_EQ(tui::wrapCells("abcdefg", 3), (Lines{"abc", "def", "g"}));
  EXPECT_EQ(tui::wrapCells("日本語", 4), (Lines{"日本", "語"}));
  // A width narrower than a wide character still puts that character on a row of its own.
  EXPECT_EQ(tui::wrapCells("日x", 1), (Lines{"日", "x"}));
  EXPECT_EQ(tui::wrapCells("", 3), (Lines{""}));
}

TEST(WrapCells, ClosesAndReopensStylingAcrossTheCut) {
  // Each cut row ends with a reset and the next row opens bold again, so every row is styled on
  // its own; "ef" comes after the reset and stays plain.
  EXPECT_EQ(tui::wrapCells("\x1b[1mabcd\x1b[0mef", 2),
            (Lines{"\x1b[1mab\x1b[0m", "\x1b[1mcd\x1b[0m", "ef"}));
}

TEST(CleanTyped, TurnsLineBreaksAndTabsIntoWhatTheEditorKeeps) {
  // In multi-line mode, CRLF and CR become "\n", a tab becomes a space and control bytes are
  // dropped. In single-line mode a line break becomes a space and ESC is dropped, leaving "b[A".
  EXPECT_EQ(tui::cleanTyped("a\r\nb\rc\nd\te\x01", true), "a\nb\nc\nd e");
  EXPECT_EQ(tui::cleanTyped("a\r\nb\x1b[A", false), "a b[A");
}

TEST(WithCursor, ReversesTheClusterUnderTheCursorOrASpaceAtTheEnd) {
  EXPECT_EQ(tui::withCursor("ab", 1), "a\x1b[7mb\x1b[27m");
  EXPECT_EQ(tui::withCursor("ab", 2), "ab\x1b[7m \x1b[27m");
  // The whole cluster, "e" plus its mark, is reversed, not just the first code point.
  EXPECT_EQ(tui::withCursor("e\xcc\x81", 0), "\x1b[7me\xcc\x81\x1b[27m");
}

}  // namespace
