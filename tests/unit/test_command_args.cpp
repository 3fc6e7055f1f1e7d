/*
 * Runs each ArgRule factory through checkArgs with a count of given arguments, where std::nullopt
 * means the count is accepted and otherwise the exact error text is expected. Boundaries are
 * covered on both sides, e.g. exactly one against zero and two.
 */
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
      {command::anyArgs(), 0, std::nullopt},
      {command::anyArgs(), 7, std::nullopt},
      {command::exactArgs(1), 1, std::nullopt},
      {command::exactArgs(1), 0, "accepts 1 arg(s), received 0"},
      {command::exactArgs(1), 2, "accepts 1 arg(s), received 2"},
      {command::exactArgs(2), 1, "accepts 2 arg(s), received 1"},
      {command::maximumNArgs(1), 0, std::nullopt},
      {command::maximumNArgs(1), 1, std::nullopt},
      {command::maximumNArgs(1), 2, "accepts at most 1 arg(s), received 2"},
      {command::minimumNArgs(1), 3, std::nullopt},
      {command::minimumNArgs(1), 0, "requires at least 1 arg(s), only received 0"},
  };
  for (const auto& c : cases) {
    // On a mismatch the message prints the rule's kind as an int, its n and the count.
    EXPECT_EQ(command::checkArgs(c.rule, c.given), c.want)
        << static_cast<int>(c.rule.kind) << " " << c.rule.n << " " << c.given;
  }
}

}  // namespace
