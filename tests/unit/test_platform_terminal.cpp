#include <gtest/gtest.h>

#include "cli/internal/platform/terminal.h"

namespace {

// mintty (Git Bash, MSYS2, Cygwin) gives the programs it runs named pipes of its runtime
// instead of a console; the board says so rather than only "not a terminal".
TEST(Terminal, PipesOfTheMsysAndCygwinTerminalsAreRecognisedByName) {
  for (const char* name :
       {"\\msys-1888ae32e00d56aa-pty0-from-master", "\\msys-dd50a72ab4668b33-pty12-to-master",
        "\\cygwin-e022582115c10879-pty3-from-master"}) {
    EXPECT_TRUE(platform::isMsysTerminalPipeName(name)) << name;
  }
  for (const char* name :
       {"", "\\msys-1888ae32e00d56aa-pty0", "\\msys--pty0-from-master",
        "\\msys-1888-ptyx-from-master", "msys-1888-pty0-from-master", "\\mojo.123.456",
        "\\msys-1888-pty0-from-master-extra", "\\Device\\NamedPipe\\other"}) {
    EXPECT_FALSE(platform::isMsysTerminalPipeName(name)) << name;
  }
}

}  // namespace
