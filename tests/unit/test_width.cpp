/*
 * Tests the ui helpers that measure, cut, pad and frame terminal text, and the 80-column fallback
 * used when standard output is not a terminal. Escapes are stripped before text is measured, and
 * truncation keeps styling escapes intact. Colour output is a global setting that earlier tests
 * can leave changed, so tests whose results depend on it set it first.
 */
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/ui/styles.h"

namespace {

TEST(Width, StripEscapesRemovesOnlyCompleteSequences) {
  // Only complete CSI sequences go: an unterminated "\x1b[" stays, "\x1b[1;2x" ends at the letter
  // x so "y" is left, an OSC "\x1b]" is kept, and an ESC not followed by '[' survives.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[1;38;5;9mred\x1b[0m", "red"},
      {"a\x1b[mb\x1b[2Jc", "abc"},
      {"\x1b[", "\x1b["},
      {"\x1b[12", "\x1b[12"},
      {"\x1b[1;2xy", "y"},
      {"\x1b]0;title\x07", "\x1b]0;title\x07"},
      {"\x1b\x1b[0m", "\x1b"},
      {"", ""},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(ui::stripEscapes(text), want) << text;
  }
}

TEST(Width, DisplayWidthCountsGraphemeClusters) {
  // Each grapheme cluster counts once, so a ZWJ family is 2 cells, while each invalid or cut-off
  // UTF-8 byte counts 1.
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"hello", 5},
      {"中文", 4},                     // wide East Asian
      {"e\u0301te\u0301", 3},          // combining acute accents
      {"\u200b", 0},                   // zero-width space
      {"👍", 2},                       // emoji
      {"👍🏽", 2},                     // skin tone modifier
      {"👨\u200d👩\u200d👧", 2},       // ZWJ family: one cluster
      {"🇺🇸", 2},                       // flag: two regional indicators
      {"🇺🇸🇩🇪", 4},                     // two flags
      {"❤\ufe0f", 2},                  // emoji presentation selector
      {"❤", 1},                        // text presentation by default
      {"1\ufe0f\u20e3", 2},            // keycap sequence
      {"…", 1},                        // ambiguous width counts 1
      {"○◐⏸✓", 4},                     // status glyphs
      {"\x1b[38;5;14m中\x1b[0mx", 3},  // escapes removed
      {"a\xff"
       "b",
       3},              // invalid byte counts 1
      {"\xe4\xb8", 2},  // cut-off sequence: each byte 1
      {"\xc3", 1},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(ui::displayWidth(text), want) << text;
  }
}

TEST(Width, RawWidthMeasuresEscapesAsText) {
  // The ESC bytes measure 0 but their printable tails count: 3 + 1 + 3 = 7.
  EXPECT_EQ(ui::rawWidth("\x1b[1mX\x1b[0m"), 7);
  EXPECT_EQ(ui::rawWidth("中x"), 3);
}

TEST(Width, Truncate) {
  ui::setColorEnabled(true);
  const std::string info = ui::InfoStyle.render("information");
  struct Case {
    std::string text;
    int width;
    std::string want;
  };
  // truncate leaves one column spare after the ellipsis ("abcdefghij" to 5 gives "abc…", 4 cells).
  // It re-adds a reset only if the input had one, and returns "" for widths of zero or less.
  const Case cases[] = {
      {"abcdefghij", 5, "abc…"},
      {info, 6, "\x1b[38;5;14minfo…\x1b[0m"},
      {"plain \x1b[1mbold\x1b[0m", 6, "plai…"},
      {"\x1b[1mabcdef", 4, "\x1b[1mab…"},  // a single escape has no closing one
      {"\x1b[1mab\x1b[0m", 2, "\x1b[1mab\x1b[0m"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -2, ""},
      {"abc", 2, "…"},
      {"abc", 1, "…"},
      {"中文字符", 5, "中…"},
      {"中文字符", 6, "中文…"},
      {"👨\u200d👩\u200d👧👨\u200d👩\u200d👧x", 4, "👨\u200d👩\u200d👧…"},
      {"e\u0301e\u0301e\u0301e\u0301", 3, "e\u0301…"},
      {"\xff\xff\xff\xff", 3, "\xff…"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::truncate(c.text, c.width), c.want) << c.text << " to " << c.width;
  }
}

TEST(Width, TruncatedWordPadsToSevenCells) {
  // truncate gives 4 cells; padCell adds one space before and pads to width + 1 after: 1 + 4 + 2 =
  // 7.
  const std::string cell = ui::padCell(ui::truncate("abcdefghij", 5), 5);
  EXPECT_EQ(cell, " abc…  ");
  EXPECT_EQ(ui::displayWidth(cell), 7);
}

TEST(Width, EllipsizeFitsTheFullWidth) {
  // Unlike truncate, the ellipsis ends exactly at the width: 4 + 1 = 5 cells.
  EXPECT_EQ(ui::ellipsize("Description", 5), "Desc…");
  EXPECT_EQ(ui::ellipsize("中文字", 4), "中…");
}

TEST(Width, PadCell) {
  EXPECT_EQ(ui::padCell("ab", 4), " ab   ");
  EXPECT_EQ(ui::padCell("\x1b[1mab\x1b[0m", 4), " \x1b[1mab\x1b[0m   ");
  EXPECT_EQ(ui::padCell("中", 3), " 中  ");
  // Text wider than the width is not cut; it only gets the single space on each side.
  EXPECT_EQ(ui::padCell("abcdef", 3), " abcdef ");
  ui::setColorEnabled(true);
  EXPECT_EQ(ui::padCellHL("ab", 4), "\x1b[48;5;236m ab   \x1b[0m");
  ui::setColorEnabled(false);
  EXPECT_EQ(ui::padCellHL("ab", 4), " ab   ");
}

TEST(Width, HLine) {
  // Each column width w yields w + 2 fill characters, so {1, 2} gives 3 and 4.
  EXPECT_EQ(ui::hLine({1, 2}, "┌", "┬", "┐", "─"), "┌───┬────┐");
  EXPECT_EQ(ui::hLine({0}, "<", "+", ">", "="), "<==>");
  EXPECT_EQ(ui::hLine({}, "└", "┴", "┘", "─"), "└┘");
}

// Points standard output at a file for the lifetime of the object.
class StdoutToFile {
 public:
  // Flushes first so output buffered so far still reaches the real standard output.
  StdoutToFile() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  // Flushing before dup2 sends pending output into the file rather than the terminal.
  ~StdoutToFile() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::fclose(file_);
  }

 private:
  std::FILE* file_;
  int saved_;
};

TEST(Width, TerminalWidthIs80WhenStandardOutputIsAFile) {
  StdoutToFile redirect;
  EXPECT_FALSE(platform::isTerminal(STDOUT_FILENO));
  EXPECT_EQ(platform::terminalSize(STDOUT_FILENO), std::nullopt);
  // With no terminal size available, termWidth falls back to 80.
  EXPECT_EQ(ui::termWidth(), 80);
}

TEST(Width, TablesFitTo80ColumnsWhenStandardOutputIsAFile) {
  ui::setColorEnabled(false);
  StdoutToFile redirect;
  const std::string table =
      ui::RenderTable({"ID", "Title"}, {{"1", std::string(100, 'x')}}, {}, ui::termWidth());
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  // Only newline-terminated lines are checked; each must be exactly 80 cells, so the 100-character
  // title must have been cut.
  for (size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_EQ(ui::displayWidth(table.substr(start, end - start)), 80);
  }
}

}  // namespace
