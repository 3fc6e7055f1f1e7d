#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/internal/platform/commandline.h"

namespace {

TEST(CommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrStrip) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  };
  const Case cases[] = {
      {{"grim", "C:\\Temp\\shot.png"}, "grim C:\\Temp\\shot.png"},
      {{"scrot", "-s", "C:\\My Pictures\\a.png"}, "scrot -s \"C:\\My Pictures\\a.png\""},
      {{"x", ""}, "x \"\""},
      {{"x", "say \"hi\""}, "x \"say \\\"hi\\\"\""},
      {{"x", "a\\\"b"}, "x \"a\\\\\\\"b\""},
      {{"x", "C:\\dir with space\\"}, "x \"C:\\dir with space\\\\\""},
      {{"x", "tab\there"}, "x \"tab\there\""},
      {{"x", "a\\b"}, "x a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::quoteCommandLine(c.argv), c.line);
  }
}

TEST(CommandLine, SplitsSearchListsDroppingEmptyElementsAndQuotes) {
  EXPECT_EQ(platform::splitList(".COM;.EXE;;.BAT"),
            (std::vector<std::string>{".COM", ".EXE", ".BAT"}));
  EXPECT_EQ(platform::splitList("\"C:\\Program Files\\x\";C:\\bin;"),
            (std::vector<std::string>{"C:\\Program Files\\x", "C:\\bin"}));
  EXPECT_TRUE(platform::splitList("").empty());
}

}  // namespace
