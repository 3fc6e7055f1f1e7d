#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/cmd/cmd.h"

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
    EXPECT_EQ(cmd::trimSpace(c.in), c.want) << c.in;
  }
}

}  // namespace
