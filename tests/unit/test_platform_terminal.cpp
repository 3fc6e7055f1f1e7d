#include <optional>
#include <string>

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

// The board needs both streams to be terminals that interpret terminal sequences; where
// they are not, it says why instead of printing escape sequences as text.
TEST(Terminal, AFullScreenProgramIsRefusedWithTheReasonItCannotBeShown) {
  using platform::ConsoleFacts;
  const std::string mintty =
      "not a terminal: mintty (as in Git Bash) gives programs pipes, not a console; run it "
      "through winpty (winpty task board), or in Windows Terminal or a console window";
  const std::string legacy =
      "this console does not interpret terminal sequences, so the board cannot be shown: turn "
      "off \"Use legacy console\" in its properties, or use Windows Terminal";
  const struct {
    ConsoleFacts facts;
    std::optional<std::string> refusal;
  } cases[] = {
      {{.terminals = true, .sequences = true}, std::nullopt},
      {{.terminals = true, .sequences = false}, legacy},
      {{.terminals = false, .sequences = true}, "not a terminal"},
      {{.terminals = false, .msysPipe = true, .sequences = false}, mintty},
      // A console on one stream and mintty's pipe on the other.
      {{.terminals = false, .msysPipe = true, .sequences = true}, mintty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::fullScreenRefusal(c.facts), c.refusal)
        << c.facts.terminals << c.facts.msysPipe << c.facts.sequences;
  }
}

}  // namespace
