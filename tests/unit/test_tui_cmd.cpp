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
  EXPECT_EQ(Cmd().run(), std::nullopt);
}

TEST(Cmd, PerformRunsItsWorkForOneMessage) {
  Cmd cmd = Cmd::Perform([] { return Msg(std::string("loaded")); });
  EXPECT_EQ(cmd.kind(), Kind::kPerform);
  EXPECT_EQ(cmd.run(), Msg(std::string("loaded")));
  EXPECT_EQ(Cmd::Perform([]() -> std::optional<Msg> { return std::nullopt; }).run(), std::nullopt);
}

TEST(Cmd, AfterKeepsItsDelay) {
  Cmd cmd = Cmd::After(std::chrono::seconds(10), [] { return Msg(7); });
  EXPECT_EQ(cmd.kind(), Kind::kAfter);
  EXPECT_EQ(cmd.delay(), std::chrono::milliseconds(10000));
  EXPECT_EQ(cmd.run(), Msg(7));
}

TEST(Cmd, BatchDropsEmptyMembersAndCollapses) {
  EXPECT_TRUE(Cmd::Batch({}).empty());
  EXPECT_TRUE(Cmd::Batch({Cmd(), Cmd()}).empty());
  EXPECT_EQ(Cmd::Batch({Cmd(), Cmd::Quit()}).kind(), Kind::kQuit);
  Cmd batch = Cmd::Batch({Cmd::Perform([] { return Msg(1); }), Cmd(),
                          Cmd::After(std::chrono::milliseconds(5), [] { return Msg(2); })});
  ASSERT_EQ(batch.kind(), Kind::kBatch);
  ASSERT_EQ(batch.commands().size(), 2u);
  EXPECT_EQ(batch.commands()[0].run(), Msg(1));
  EXPECT_EQ(batch.commands()[1].delay(), std::chrono::milliseconds(5));
}

}  // namespace
