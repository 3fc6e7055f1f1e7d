#include <gtest/gtest.h>

#include "cli/internal/command/command.h"

namespace {

using command::ArgRule;

TEST(CommandArgs, RuleMessages) {
  struct Case {
    ArgRule rule;
    int given;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {command::AnyArgs(), 0, std::nullopt},
      {command::AnyArgs(), 7, std::nullopt},
      {command::ExactArgs(1), 1, std::nullopt},
      {command::ExactArgs(1), 0, "accepts 1 arg(s), received 0"},
      {command::ExactArgs(1), 2, "accepts 1 arg(s), received 2"},
      {command::ExactArgs(2), 1, "accepts 2 arg(s), received 1"},
      {command::MaximumNArgs(1), 0, std::nullopt},
      {command::MaximumNArgs(1), 1, std::nullopt},
      {command::MaximumNArgs(1), 2, "accepts at most 1 arg(s), received 2"},
      {command::MinimumNArgs(1), 3, std::nullopt},
      {command::MinimumNArgs(1), 0, "requires at least 1 arg(s), only received 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command::checkArgs(c.rule, c.given), c.want)
        << static_cast<int>(c.rule.kind) << " " << c.rule.n << " " << c.given;
  }
}

}  // namespace
