/*
 * Checks the Windows command-line helpers. quoteCommandLine joins argv into one line that the
 * runtime splits back into the same arguments. splitList splits semicolon lists, and
 * programExtensions and runsDirectly limit lookups to .COM and .EXE.
 */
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
  // An argument is quoted only when it is empty or holds a space, tab or quote. Backslashes before
  // a quote are doubled and get one more, so a\"b becomes "a\\\"b". Trailing backslashes are
  // doubled before the closing quote. Elsewhere they stay single, as in a\b.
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
  // Surrounding quotes are removed, and the empty element left by a trailing semicolon is dropped.
  EXPECT_EQ(platform::splitList("\"C:\\Program Files\\x\";C:\\bin;"),
            (std::vector<std::string>{"C:\\Program Files\\x", "C:\\bin"}));
  EXPECT_TRUE(platform::splitList("").empty());
}

// cmd.exe would read "&", "^" and "%" in a batch file's arguments once more (a temporary path
// under a profile named "R&D" would become two commands): only programs are looked up.
TEST(CommandLine, OnlyProgramsAreLookedUpNeverBatchFiles) {
  EXPECT_EQ(platform::programExtensions(".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSH;.MSC;.PY"),
            (std::vector<std::string>{".COM", ".EXE"}));
  EXPECT_EQ(platform::programExtensions(".cmd;.bat"), std::vector<std::string>{});
  // Case is kept as written, empty elements are skipped and quotes are stripped.
  EXPECT_EQ(platform::programExtensions(".Exe;;\".com\""),
            (std::vector<std::string>{".Exe", ".com"}));
  for (const char* ext : {".exe", ".EXE", ".Com"}) {
    EXPECT_TRUE(platform::runsDirectly(ext)) << ext;
  }
  // The comparison ignores case but takes the whole string, so ".exe.bat", ".ex" and "" are
  // refused.
  for (const char* ext : {".bat", ".CMD", ".ps1", ".exe.bat", "", ".ex"}) {
    EXPECT_FALSE(platform::runsDirectly(ext)) << ext;
  }
}

}  // namespace
