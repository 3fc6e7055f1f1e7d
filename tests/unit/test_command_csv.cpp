/*
 * Checks splitCSV on single lines: commas split fields, spaces stay, quoted fields may hold commas
 * and doubled quotes, and bytes pass through unchanged. An empty input gives no fields while ","
 * gives two.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"

namespace {

using Fields = std::vector<std::string>;

TEST(CommandCSV, SplitsFields) {
  const std::pair<std::string, Fields> cases[] = {
      {"", {}},
      {"home", {"home"}},
      {"a,b,c", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {" a , b", {" a ", " b"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"x,\"\"", {"x", ""}},
      {"caf\xc3\xa9", {"caf\xc3\xa9"}},
  };
  for (const auto& [value, want] : cases) {
    auto got = command::splitCSV(value);
    ASSERT_TRUE(got.has_value()) << value;
    EXPECT_EQ(*got, want) << value;
  }
}

TEST(CommandCSV, RefusesBadQuoting) {
  // Covers unclosed quotes, text after a closing quote, a quote inside an unquoted field and a
  // doubled quote that leaves the field open.
  for (const std::string value : {"\"a", "a,\"b", "\"a\"b", "a\"b", "\"a\"\""}) {
    EXPECT_FALSE(command::splitCSV(value).has_value()) << value;
  }
}

}  // namespace
