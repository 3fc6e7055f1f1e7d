/*
 * Checks InstallGate: run() executes a task only while the gate is open, and close() waits for
 * tasks already running. Promises hold the task mid-run, so the test controls exactly when close
 * starts and when the task ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "cli/internal/cmd/release/installgate.h"

namespace {

using namespace std::chrono_literals;

TEST(InstallGate, ClosingWaitsForRenamesInProgressAndRefusesLaterOnes) {
  cmd::release::InstallGate gate;
  std::promise<void> started;
  std::promise<void> release;
  bool renamed = false;
  std::thread installer([&] {
    EXPECT_TRUE(gate.run([&] {
      started.set_value();
      release.get_future().wait();
      renamed = true;
    }));
  });
  started.get_future().wait();
  auto closing = std::async(std::launch::async, [&] { gate.close(); });
  // Close still blocking after fifty milliseconds shows it is waiting for the running task.
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout) << "closed mid-rename";
  release.set_value();
  closing.wait();
  installer.join();
  EXPECT_TRUE(renamed);

  bool ranAfterClose = false;
  EXPECT_FALSE(gate.run([&] { ranAfterClose = true; }));
  EXPECT_FALSE(ranAfterClose);
}

// Closing the console leaves the process a few seconds: the wait is bounded, and nothing
// starts after it, even when renames were still running.
TEST(InstallGate, ABoundedCloseGivesUpOnRenamesThatOutlastIt) {
  cmd::release::InstallGate gate;
  std::promise<void> started;
  std::promise<void> release;
  std::thread installer([&] {
    gate.run([&] {
      started.set_value();
      release.get_future().wait();
    });
  });
  started.get_future().wait();
  // The bounded close returns false when the running task outlasts the limit, yet the gate is
  // already shut to new runs.
  EXPECT_FALSE(gate.close(50ms));
  bool ranAfterClose = false;
  EXPECT_FALSE(gate.run([&] { ranAfterClose = true; }));
  EXPECT_FALSE(ranAfterClose);
  release.set_value();
  installer.join();
  // With no task left, a second bounded close succeeds.
  EXPECT_TRUE(gate.close(50ms));
}

}  // namespace
