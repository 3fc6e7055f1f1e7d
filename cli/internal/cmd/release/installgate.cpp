#include "cli/internal/cmd/release/installgate.h"

namespace cmd::release {

bool InstallGate::run(const std::function<void()>& renames) {
  // Looked at before waiting too: a closed gate refuses at once.
  if (closed_) {
    return false;
  }
  std::lock_guard lock(mutex_);
  if (closed_) {
    return false;
  }
  renames();
  return true;
}

void InstallGate::close() {
  closed_ = true;
  std::lock_guard lock(mutex_);
}

bool InstallGate::close(std::chrono::milliseconds within) {
  closed_ = true;
  std::unique_lock lock(mutex_, within);
  return lock.owns_lock();
}

InstallGate& installGate() {
  // Never destroyed: an abandoned background update may reach it while the process exits.
  static InstallGate& gate = *new InstallGate;
  return gate;
}

}  // namespace cmd::release
