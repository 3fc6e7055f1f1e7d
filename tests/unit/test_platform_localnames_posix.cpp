// On POSIX a name without a slash is a file name as it is, and every path is a local one.

#include <string>

#include <gtest/gtest.h>

#include "cli/internal/platform/localnames.h"

namespace {

TEST(PosixLocalNames, NamesAndPathsAreTakenAsTheyAre) {
  for (const char* name : {"C:x.txt", "a:b", "CON", "x?.txt", "trail.", "<>|*\"", "..."}) {
    EXPECT_EQ(platform::localFileName(name), name);
  }
  for (const char* path : {"//host/share/x", "\\\\host\\share\\x", "NUL", "/dev/null"}) {
    EXPECT_FALSE(platform::leavesLocalFiles(path)) << path;
  }
}

}  // namespace
