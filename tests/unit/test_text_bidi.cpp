#include <gtest/gtest.h>

#include <string>

#include "cli/internal/text/bidi.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace {

// The controls by name, as UTF-8.
const std::string LRE = "\u202A", RLE = "\u202B", PDF = "\u202C", LRO = "\u202D", RLO = "\u202E";
const std::string LRI = "\u2066", RLI = "\u2067", FSI = "\u2068", PDI = "\u2069";
const std::string kHebrew = "\u05E9\u05DC\u05D5\u05DD";  // shalom

TEST(TextBidi, WhatIsLeftOpenIsClosedInnermostFirst) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      // Right-to-left letters need no controls and keep none.
      {kHebrew + " 12", kHebrew + " 12"},
      {RLO + "evil", RLO + "evil" + PDF},
      {"a" + RLE + "b" + PDF + "c", "a" + RLE + "b" + PDF + "c"},
      {LRE + RLO + "x", LRE + RLO + "x" + PDF + PDF},
      {RLI + kHebrew, RLI + kHebrew + PDI},
      {FSI + "x" + LRI + "y", FSI + "x" + LRI + "y" + PDI + PDI},
      {RLO + "x" + RLI + "y", RLO + "x" + RLI + "y" + PDI + PDF},
      // A PDF inside an isolate cannot close the embedding outside it.
      {RLE + RLI + "x" + PDF, RLE + RLI + "x" + PDF + PDI + PDF},
      // A PDI closes its isolate and the embeddings opened inside it.
      {LRI + RLO + "x" + PDI + "y", LRI + RLO + "x" + PDI + "y"},
      // Closers with nothing open stay as they are, and close nothing later.
      {PDF + PDI + RLO, PDF + PDI + RLO + PDF},
      // Each line is closed at its end.
      {RLO + "a\nb" + RLI + "c", RLO + "a" + PDF + "\nb" + RLI + "c" + PDI},
      // Bytes that are not UTF-8 pass through.
      {"\xE2\x80" + RLO, "\xE2\x80" + RLO + PDF},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(text::closeBidi(in), out) << in;
  }
}

TEST(TextBidi, TextFromOthersIsClosedWhereItEnds) {
  EXPECT_EQ(text::sanitizeLine(RLO + "a\tb"), RLO + "a\u2409b" + PDF);
  EXPECT_EQ(text::sanitizeLines(RLO + "a\nb"), RLO + "a" + PDF + "\nb");
}

TEST(TextBidi, ACutFieldIsClosedBeforeItsEllipsis) {
  const std::string title = RLO + "abcdefghij";
  EXPECT_EQ(ui::truncate(text::sanitizeLine(title), 6), RLO + "abcd" + PDF + "…");
  EXPECT_EQ(ui::displayWidth(ui::truncate(text::sanitizeLine(title), 6)), 5);
}

}  // namespace
