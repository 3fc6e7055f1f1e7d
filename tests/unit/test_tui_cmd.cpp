/*
 * Checks tui::Cmd, a value describing work for a terminal UI loop, with the message type as its
 * template parameter. A command may be empty by default, or be Perform (run once), After (run
 * after a delay), Quit, or Batch. run executes the work and returns an optional message.
 */
#include <chrono>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "cli/internal/tui/cmd.h"

namespace {

using Msg = std::variant<int, std::string>;
using Cmd = tui::Cmd<Msg>;
using Kind = Cmd::Kind;

TEST(Cmd, DefaultIsNothing) {
  EXPECT_TRUE(Cmd().empty());
  // An empty command has nothing to run, so run yields no message.
  EXPECT_EQ(Cmd().run(), std::nullopt);
}

TEST(Cmd, PerformRunsItsWorkForOneMessage) {
  Cmd cmd = Cmd::perform([] { return Msg(std::string("loaded")); });
  EXPECT_EQ(cmd.kind(), Kind::Perform);
  EXPECT_EQ(cmd.run(), Msg(std::string("loaded")));
  // The work passed to perform may itself decide to produce no message.
  EXPECT_EQ(Cmd::perform([]() -> std::optional<Msg> { return std::nullopt; }).run(), std::nullopt);
}

TEST(Cmd, AfterKeepsItsDelay) {
  Cmd cmd = Cmd::after(std::chrono::seconds(10), [] { return Msg(7); });
  EXPECT_EQ(cmd.kind(), Kind::After);
  // The delay is kept as milliseconds, so 10 seconds reads back as 10000.
  EXPECT_EQ(cmd.delay(), std::chrono::milliseconds(10000));
  EXPECT_EQ(cmd.run(), Msg(7));
}

// Empty members are dropped before anything else. If none remain, the result is empty. If one
// remains, it is returned as itself, here Quit, not wrapped in a batch. If several remain, they
// form a Batch in their original order.
TEST(Cmd, BatchDropsEmptyMembersAndCollapses) {
  EXPECT_TRUE(Cmd::batch({}).empty());
  EXPECT_TRUE(Cmd::batch({Cmd(), Cmd()}).empty());
  EXPECT_EQ(Cmd::batch({Cmd(), Cmd::quit()}).kind(), Kind::Quit);
  Cmd batch = Cmd::batch({Cmd::perform([] { return Msg(1); }), Cmd(),
                          Cmd::after(std::chrono::milliseconds(5), [] { return Msg(2); })});
  ASSERT_EQ(batch.kind(), Kind::Batch);
  ASSERT_EQ(batch.commands().size(), 2u);
  EXPECT_EQ(batch.commands()[0].run(), Msg(1));
  EXPECT_EQ(batch.commands()[1].delay(), std::chrono::milliseconds(5));
}

}  // namespace
