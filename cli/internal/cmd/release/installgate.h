#pragma once

#include <functional>
#include <mutex>

// Replacing the executable takes two renames, with a moment between them when nothing is at
// its path. A process ending in that moment (the user quits the board while its background
// update installs) would leave the user without `task`: the end of the process waits for
// renames in progress, and lets none start afterwards.
namespace cmd {

class InstallGate {
 public:
  // Runs `renames` unless the gate is closed; false when it was.
  bool run(const std::function<void()>& renames);
  // Waits for the renames in progress, then refuses every later run.
  void close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
};

// The process's gate: self-update installs through it, and the process closes it on its way
// out.
InstallGate& installGate();

}  // namespace cmd
