// On Windows names from elsewhere are made plain file names, and network and device paths are
// known as such.

#include <string>

#include <gtest/gtest.h>

#include "cli/internal/platform/localnames.h"

namespace {

TEST(WindowsLocalNames, NamesBecomePlainFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:x.txt", "C_x.txt"}, {"a:b", "a_b"},      {"CON", "_CON"},
      {"x?.txt", "x_.txt"},   {"trail.", "trail"}, {"report.pdf", "report.pdf"},
  };
  for (const auto& [name, plain] : cases) {
    EXPECT_EQ(platform::localFileName(name), plain);
  }
}

TEST(WindowsLocalNames, NetworkAndDevicePathsLeaveLocalFiles) {
  for (const char* path :
       {"//host/share/x", "\\\\host\\share\\x", "\\\\?\\UNC\\host\\x", "\\\\.\\pipe\\x", "NUL"}) {
    EXPECT_TRUE(platform::leavesLocalFiles(path)) << path;
  }
  EXPECT_FALSE(platform::leavesLocalFiles("C:\\Users\\ana\\notes.txt"));
}

}  // namespace
