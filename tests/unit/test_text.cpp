#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/text/lower.h"
#include "cli/internal/text/trim.h"

namespace {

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

}  // namespace
