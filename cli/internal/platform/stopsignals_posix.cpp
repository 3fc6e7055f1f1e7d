/*
 * Installs onSignal for SIGINT and SIGTERM and remembers the old actions in Previous. The handler
 * reaches the Wakeup through an atomic global that is set before installation and cleared by
 * restore.
 */
#include "cli/internal/platform/stopsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace platform {

namespace {

std::atomic<const Wakeup*> gWake{nullptr};

// Only async-signal-safe work: notify() is one write to a non-blocking pipe.
void onSignal(int /*signo*/) {
  int saved = errno;
  if (const Wakeup* wake = gWake.load()) {
    wake->notify();
  }
  errno = saved;
}

void install(int signo, struct sigaction* old, bool* installed) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND puts the default action back after the first delivery, so a second signal acts as
  // if no handler were set; SA_RESTART makes interrupted system calls resume.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  if (sigaction(signo, &action, old) != 0) {
    throw std::system_error(errno, std::generic_category(), "sigaction");
  }
  *installed = true;
}

}  // namespace

struct StopSignals::Previous {
  struct sigaction interrupt {};
  struct sigaction terminate {};
  bool interruptInstalled = false;
  bool terminateInstalled = false;
};

StopSignals::StopSignals(const Wakeup& wake) : previous_(std::make_unique<Previous>()) {
  gWake.store(&wake);
  try {
    install(SIGINT, &previous_->interrupt, &previous_->interruptInstalled);
    install(SIGTERM, &previous_->terminate, &previous_->terminateInstalled);
  } catch (...) {
    // Only the actions actually installed are put back: if installing SIGTERM fails, SIGINT alone
    // is restored.
    restore();
    throw;
  }
}

StopSignals::~StopSignals() {
  restore();
}

void StopSignals::restore() {
  if (previous_->interruptInstalled) {
    sigaction(SIGINT, &previous_->interrupt, nullptr);
  }
  if (previous_->terminateInstalled) {
    sigaction(SIGTERM, &previous_->terminate, nullptr);
  }
  gWake.store(nullptr);
}

}  // namespace platform
