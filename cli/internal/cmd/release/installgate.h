#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

// Replacing the executable takes two renames, with a moment between them when nothing is at
// its path. A process ending in that moment (the user quits the board while its background
// update installs, or closes the console window) would leave the user without `task`: the end
// of the process waits for renames in progress, and lets none start afterwards.
namespace cmd::release {

class InstallGate {
 public:
  // Runs `renames` unless the gate is closed; false when it was.
  bool run(const std::function<void()>& renames);
  // Refuses every later run, then waits for the renames in progress.
  void close();
  // The same, waiting at most `within` (the system ends the process a few seconds after the
  // console is closed); false when renames were still in progress then.
  bool close(std::chrono::milliseconds within);

 private:
  std::timed_mutex mutex_;
  std::atomic<bool> closed_ = false;
};

// The process's gate: self-update installs through it, and the process closes it on its way
// out.
InstallGate& installGate();

}  // namespace cmd::release
