/*
 * Checks the UTF-8 text helpers: trimSpace, lowerUnicode, graphemes (which splits text into
 * user-perceived characters as views into the input) and styleEscapeAt (which measures a terminal
 * style escape at a position). Across all of them, invalid bytes are kept as ordinary text rather
 * than dropped or treated as an error.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/text/escapes.h"
#include "cli/internal/text/graphemes.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/text/trim.h"

namespace {

using Views = std::vector<std::string_view>;

// Only the ends are trimmed. Unicode white space such as the no-break space counts, and zero-width
// characters do not.
TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\u00a0tag\u3000", "tag"},                            // no-break and ideographic spaces
      {"\u2028\u0085x\u2003", "x"},                          // line separator, next line, em space
      {"\u00a0\u202f\u205f", ""},                            // nothing but white space
      {"a\u00a0b", "a\u00a0b"},                              // inside is kept
      {"\u200bzero-width\u200b", "\u200bzero-width\u200b"},  // not white space
      {" \xff ", "\xff"},                                    // invalid bytes are text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trimSpace(c.in), c.want) << c.in;
  }
}

// Letters outside ASCII are lowered too, while digits, punctuation and invalid bytes pass through
// unchanged.
TEST(LowerUnicode, LowerCasesBeyondASCII) {
  EXPECT_EQ(text::lowerUnicode("MiXeD.Case-1"), "mixed.case-1");
  EXPECT_EQ(text::lowerUnicode("\xc3\x80\xc3\x89\xc3\x8e"), "\xc3\xa0\xc3\xa9\xc3\xae");  // ÀÉÎ
  EXPECT_EQ(text::lowerUnicode("\xce\xa3\xce\x91"), "\xcf\x83\xce\xb1");                  // ΣΑ
  EXPECT_EQ(text::lowerUnicode("\xd0\x96"), "\xd0\xb6");                                  // Ж
  EXPECT_EQ(text::lowerUnicode("A\xff"
                               "B"),
            "a\xff"
            "b");  // invalid bytes kept
}

TEST(Graphemes, KeepsCombiningMarksAndEmojiModifiersWithTheirCharacter) {
  // A base letter and its combining mark form one view, as do an emoji and its skin-tone modifier.
  // An invalid byte becomes its own one-byte view, and empty input gives no views.
  EXPECT_EQ(text::graphemes("e\xcc\x81x"), (Views{"e\xcc\x81", "x"}));
  EXPECT_EQ(text::graphemes("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!"),
            (Views{"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "!"}));
  EXPECT_EQ(text::graphemes("a\xffz"), (Views{"a", "\xff", "z"}));
  EXPECT_TRUE(text::graphemes("").empty());
  // Regional indicators pair up: two flags, not one cluster of four.
  EXPECT_EQ(text::graphemes("\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"),
            (Views{"\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"}));
}

// The result is the byte length of a complete CSI sequence ending in 'm' that starts exactly at
// pos, and 0 otherwise. "\x1b[1;38;5;9m" is 11 bytes. An unterminated sequence, an OSC sequence, a
// sequence that starts later than pos, a lone ESC and empty text all give 0.
TEST(StyleEscapeAt, MeasuresOnlyCompleteStylingSequences) {
  struct Case {
    std::string text;
    size_t pos, want;
  };
  const std::vector<Case> cases = {
      {"\x1b[1;38;5;9mx", 0, 11}, {"a\x1b[0m", 1, 4}, {"\x1b[m", 0, 3}, {"\x1b[12", 0, 0},
      {"\x1b]0;t\x07", 0, 0},     {"x\x1b[1m", 0, 0}, {"\x1b", 0, 0},   {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::styleEscapeAt(c.text, c.pos), c.want) << c.text << " @" << c.pos;
  }
}

}  // namespace
