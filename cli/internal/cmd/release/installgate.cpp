#include "cli/internal/cmd/release/installgate.h"

namespace cmd {

bool InstallGate::run(const std::function<void()>& renames) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return false;
  }
  renames();
  return true;
}

void InstallGate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

InstallGate& installGate() {
  // Never destroyed: an abandoned background update may reach it while the process exits.
  static InstallGate& gate = *new InstallGate;
  return gate;
}

}  // namespace cmd
