/*
 * Checks the shell completion scripts: for bash, zsh and fish each registers the program by name,
 * uses a function built from its name with - and . turned into _, asks the program through
 * __complete, and leaves no placeholder behind; any other shell name gets no script.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"

namespace {

// The scripts name the program and functions made from its name; the shells themselves run
// them in the end-to-end tests.
TEST(CommandScripts, NameTheProgramAndAFunctionMadeFromIt) {
  command::Command root{"my-tool.v2", "A program"};
  const std::pair<std::string, std::string> registrations[] = {
      {"bash", "complete -F __my_tool_v2_complete my-tool.v2\n"},
      {"zsh", "#compdef my-tool.v2\n"},
      {"fish", "complete -c my-tool.v2 -f -a '(__my_tool_v2_complete)'\n"},
  };
  for (const auto& [shell, registration] : registrations) {
    const auto script = command::completionScript(root, shell);
    ASSERT_TRUE(script) << shell;
    EXPECT_NE(script->find(registration), std::string::npos) << *script;
    EXPECT_NE(script->find("my-tool.v2 __complete "), std::string::npos) << shell;
    EXPECT_EQ(script->find('@' + std::string("PROG@")), std::string::npos) << shell;
    EXPECT_EQ(script->find('@' + std::string("FUNC@")), std::string::npos) << shell;
  }
}

TEST(CommandScripts, KnowOnlyThreeShellsByTheirExactNames) {
  command::Command root{"prog", "A program"};
  // Names match only exactly: changed case, trailing space, an empty name or another shell all get
  // nothing.
  for (const std::string shell : {"Bash", "ZSH", "powershell", "", "bash "}) {
    EXPECT_FALSE(command::completionScript(root, shell)) << shell;
  }
}

}  // namespace
