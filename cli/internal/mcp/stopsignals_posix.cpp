/*
 * Turns SIGINT and SIGTERM into one byte, the signal number, written to a non-blocking pipe whose
 * read end a waiting loop can watch. The constructor makes the pipe, publishes its write end
 * through a global the handler reads, then installs both handlers, undoing what was done if an
 * install throws. `restore` puts back only the handlers that were actually installed, then closes
 * both ends.
 */
#include "cli/internal/mcp/stopsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace mcp {

namespace {

std::atomic<int> gWakeFd{-1};

// Only async-signal-safe work: one write to a non-blocking pipe.
void onSignal(int signo) {
  // The write may change errno, and the interrupted code may be about to read it.
  int saved = errno;
  char byte = static_cast<char>(signo);
  ssize_t ignored = write(gWakeFd.load(), &byte, 1);
  (void)ignored;
  errno = saved;
}

std::system_error lastError(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

void install(int signo, struct sigaction* old, bool* installed) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND lets the handler run once, so a second signal has its default effect; SA_RESTART
  // resumes interrupted system calls instead of failing them with EINTR.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  if (sigaction(signo, &action, old) != 0) {
    throw lastError("sigaction");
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

StopSignals::StopSignals() : previous_(std::make_unique<Previous>()) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw lastError("pipe");
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
  gWakeFd.store(writeFd_);
  try {
    install(SIGINT, &previous_->interrupt, &previous_->interruptInstalled);
    install(SIGTERM, &previous_->terminate, &previous_->terminateInstalled);
  } catch (...) {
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
  // Cleared before closing, so a late handler writes to -1 and fails with EBADF rather than
  // writing to a reused descriptor number.
  gWakeFd.store(-1);
  close(readFd_);
  close(writeFd_);
}

}  // namespace mcp
