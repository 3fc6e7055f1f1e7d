/*
 * Checks terminalProgress, which builds a TransferWatch of callbacks (moved with done and total
 * bytes, ended, and cancelled) from the fake service's dependencies. When the output is not a
 * terminal, every callback is left empty, so callers must test a callback before calling it. On a
 * terminal, the first move is drawn at once, moves inside the redraw interval are held back, and
 * ended draws the final state and then ends the line.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/cmd/attach/progress.h"
#include "tests/support/fakeservice.h"

namespace {

using testsupport::FakeWorld;

TEST(TerminalProgress, NothingIsWatchedWhenTheOutputIsNoTerminal) {
  FakeWorld world;
  cmd::attach::TransferWatch watch = cmd::attach::terminalProgress(world.deps);
  EXPECT_FALSE(watch.moved);
  EXPECT_FALSE(watch.ended);
  EXPECT_FALSE(watch.cancelled);
}

// 1048576 of 2097152 bytes prints as 1.0/2.0 MB (50%), so one MB here is 1048576 bytes. Each draw
// starts with a carriage return, which lets it overwrite the previous one on the same line.
TEST(TerminalProgress, DrawsTheFirstBytesAndTheEndThenEndsTheLine) {
  FakeWorld world;
  world.deps.outIsTerminal = [] { return true; };
  cmd::attach::TransferWatch watch = cmd::attach::terminalProgress(world.deps);
  ASSERT_TRUE(watch.moved && watch.ended);
  watch.moved(1048576, 2097152);
  const std::string first = world.out.str();
  EXPECT_EQ(first.rfind("\r  ", 0), 0u) << first;
  EXPECT_NE(first.find(" 1.0/2.0 MB (50%)"), std::string::npos) << first;
  watch.moved(2097152, 2097152);  // within the redraw interval: not drawn yet
  watch.ended();
  const std::string all = world.out.str();
  // The 100% text is searched for only after the first draw, which shows that ended drew the
  // held-back state.
  EXPECT_NE(all.find(" 2.0/2.0 MB (100%)", first.size()), std::string::npos) << all;
  EXPECT_EQ(all.back(), '\n');
  // All redraws share one line, so the only newline is the final one.
  EXPECT_EQ(all.find('\n'), all.size() - 1) << "one line end, at the end";
}

// If nothing moved, ended writes nothing, not even a newline.
TEST(TerminalProgress, ATransferThatMovedNothingLeavesTheOutputAlone) {
  FakeWorld world;
  world.deps.outIsTerminal = [] { return true; };
  cmd::attach::TransferWatch watch = cmd::attach::terminalProgress(world.deps);
  watch.ended();
  EXPECT_EQ(world.out.str(), "");
}

}  // namespace
