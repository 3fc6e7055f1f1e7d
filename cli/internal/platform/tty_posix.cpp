/*
 * Holds the terminal in raw mode on the alternate screen and turns signals into wake-ups on POSIX
 * systems. Process-wide globals carry what signal handlers need: the saved settings and
 * descriptors for crash recovery, and the write end of the Wakeup's self-pipe for watched signals.
 * TerminalSession saves the settings, enters raw mode, installs crash handlers and only then marks
 * the session active; endSession undoes this. Watched signals set a flag and write a byte that
 * waitReadable sees on the pipe.
 */
#include "cli/internal/platform/tty.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "cli/internal/platform/fdio_posix.h"
#include "cli/internal/platform/screenmodes.h"
#include "cli/internal/platform/terminal.h"
#include "cli/internal/platform/wakeup_posix.h"

namespace platform {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kCrashSignalCount = std::size(kCrashSignals);

// What a crash handler needs to put the terminal back; only plain data, read in the handler.
int gInputFd = -1;
int gOutputFd = -1;
termios gSaved{};
struct sigaction gPreviousCrash[kCrashSignalCount];
// Whoever exchanges this to false first, the crash handler or endSession, restores the terminal,
// so it is restored once; it also refuses a second session.
std::atomic<bool> gSessionActive{false};

void restoreTerminal() noexcept {
  // The size minus one leaves out the array's terminating null; write and tcsetattr are both
  // async-signal-safe.
  [[maybe_unused]] ssize_t written = ::write(gOutputFd, kLeaveScreen, sizeof kLeaveScreen - 1);
  ::tcsetattr(gInputFd, TCSANOW, &gSaved);
}

void onCrash(int sig) {
  if (gSessionActive.exchange(false)) {
    restoreTerminal();
  }
  // Only the crashing signal's previous action is put back, so the raise below reaches it instead
  // of this handler.
  for (size_t i = 0; i < kCrashSignalCount; ++i) {
    if (kCrashSignals[i] == sig) {
      ::sigaction(sig, &gPreviousCrash[i], nullptr);
    }
  }
  // Blocked while this handler runs; delivered with the previous action once it returns.
  ::raise(sig);
}

void endSession() noexcept {
  if (gSessionActive.exchange(false)) {
    restoreTerminal();
  }
  for (size_t i = 0; i < kCrashSignalCount; ++i) {
    ::sigaction(kCrashSignals[i], &gPreviousCrash[i], nullptr);
  }
}

// Example: clearing ISIG makes ctrl+c arrive as byte 3 instead of SIGINT, and clearing IXON does
// the same for ctrl+s. VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is
// there.
termios rawSettings(termios settings) {
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  // Eight-bit characters, no parity.
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

constexpr int kWatchedSignals[] = {SIGWINCH, SIGINT, SIGTERM, SIGHUP};
constexpr size_t kWatchedCount = std::size(kWatchedSignals);

std::atomic<int> gNotifyFd{-1};
std::atomic<bool> gResized{false};
std::atomic<int> gTermination{0};
struct sigaction gPreviousWatched[kWatchedCount];
// Which signals this watch replaced, so the destructor restores only those.
bool gWatchInstalled[kWatchedCount];

void onWatched(int sig) {
  // The write below may change errno under code the signal interrupted.
  int savedErrno = errno;
  if (sig == SIGWINCH) {
    gResized = true;
  } else {
    gTermination = sig;
  }
  char byte = 1;
  // The write end is non-blocking, so a full pipe makes this fail instead of blocking the handler.
  [[maybe_unused]] ssize_t written = ::write(gNotifyFd.load(), &byte, 1);
  errno = savedErrno;
}

// Non-blocking keeps drain from waiting on an empty pipe. F_SETFD replaces all descriptor flags
// with close-on-exec.
void setFlags(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd) {
  const bool terminals = isTerminal(inputFd) && isTerminal(outputFd);
  if (std::optional<std::string> refusal =
          fullScreenRefusal({.terminals = terminals, .sequences = true})) {
    throw std::runtime_error(*refusal);
  }
  if (gSessionActive) {
    throw std::runtime_error("the terminal is already in use");
  }
  termios saved{};
  if (::tcgetattr(inputFd, &saved) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading terminal settings");
  }
  termios raw = rawSettings(saved);
  if (::tcsetattr(inputFd, TCSANOW, &raw) != 0) {
    throw std::system_error(errno, std::generic_category(), "setting raw mode");
  }
  // Filled in before the crash handlers are installed, so a handler that fires at once sees them.
  gInputFd = inputFd;
  gOutputFd = outputFd;
  gSaved = saved;
  struct sigaction crash {};
  crash.sa_handler = onCrash;
  sigemptyset(&crash.sa_mask);
  for (size_t i = 0; i < kCrashSignalCount; ++i) {
    ::sigaction(kCrashSignals[i], &crash, &gPreviousCrash[i]);
  }
  // Set last, so a crash before this point writes nothing back.
  gSessionActive = true;
  // No destructor runs when a constructor throws, so a failed write undoes raw mode and the
  // handlers here.
  try {
    writeAll(outputFd, kEnterScreen);
  } catch (...) {
    endSession();
    throw;
  }
}

TerminalSession::~TerminalSession() {
  endSession();
}

Wakeup::Wakeup() : handles_(std::make_unique<Handles>()) {
  int fds[2];
  if (::pipe(fds) != 0) {
    throw std::system_error(errno, std::generic_category(), "creating a pipe");
  }
  handles_->read = fds[0];
  handles_->write = fds[1];
  setFlags(handles_->read);
  setFlags(handles_->write);
}

Wakeup::~Wakeup() {
  ::close(handles_->read);
  ::close(handles_->write);
}

void Wakeup::notify() const noexcept {
  char byte = 1;
  // A full pipe is already readable, so a failed write loses nothing.
  [[maybe_unused]] ssize_t written = ::write(handles_->write, &byte, 1);
}

void Wakeup::drain() const noexcept {
  char buffer[256];
  // Stops at the first read of 0 or -1; on the empty non-blocking pipe that is EAGAIN.
  while (::read(handles_->read, buffer, sizeof buffer) > 0) {
  }
}

SignalWatch::SignalWatch(const Wakeup& wake) {
  // Set before the handlers are installed, and stale flags cleared, so the first signal reaches
  // this Wakeup.
  gNotifyFd = wake.handles().write;
  gResized = false;
  gTermination = 0;
  struct sigaction watch {};
  watch.sa_handler = onWatched;
  // SA_RESTART lets system calls interrupted by the signal resume where the system supports it.
  watch.sa_flags = SA_RESTART;
  sigemptyset(&watch.sa_mask);
  for (size_t i = 0; i < kWatchedCount; ++i) {
    int sig = kWatchedSignals[i];
    ::sigaction(sig, nullptr, &gPreviousWatched[i]);
    // SIGWINCH is always caught; the others only if not ignored, so a process started under nohup
    // keeps ignoring SIGHUP.
    gWatchInstalled[i] = sig == SIGWINCH || gPreviousWatched[i].sa_handler != SIG_IGN;
    if (gWatchInstalled[i]) {
      ::sigaction(sig, &watch, nullptr);
    }
  }
}

SignalWatch::~SignalWatch() {
  for (size_t i = 0; i < kWatchedCount; ++i) {
    if (gWatchInstalled[i]) {
      ::sigaction(kWatchedSignals[i], &gPreviousWatched[i], nullptr);
    }
  }
}

bool SignalWatch::takeResize() {
  // Reading and clearing in one step means a resize arriving meanwhile is not lost.
  return gResized.exchange(false);
}

int SignalWatch::takeTermination() {
  return gTermination.exchange(0);
}

Readiness waitReadable(int inputFd, const Wakeup& wake,
                       std::optional<std::chrono::milliseconds> timeout) {
  pollfd fds[2] = {{inputFd, POLLIN, 0}, {wake.handles().read, POLLIN, 0}};
  // No timeout gives -1, waiting without limit; a negative one is clamped to 0, so -5 ms returns
  // at once.
  int waitMs = timeout ? static_cast<int>(std::max<long long>(0, timeout->count())) : -1;
  // Both a timeout (0) and an error such as EINTR (-1) give nothing ready.
  if (::poll(fds, 2, waitMs) <= 0) {
    return {};
  }
  // A hung-up terminal counts as readable so that the read reports the end.
  constexpr short kReady = POLLIN | POLLHUP | POLLERR;
  return {(fds[0].revents & kReady) != 0, (fds[1].revents & kReady) != 0};
}

std::optional<std::string> readSome(int fd) {
  char buffer[4096];
  ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) {
    return std::string(buffer, static_cast<size_t>(count));
  }
  // An interrupted read, or one on a non-blocking empty descriptor, gives an empty string, so the
  // caller keeps going; a count of 0 is end of input.
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return std::string();
  }
  return std::nullopt;
}

void writeAll(int fd, std::string_view bytes) {
  // A nonzero result is taken as an errno value.
  if (int err = writeFully(fd, bytes.data(), bytes.size())) {
    throw std::system_error(err, std::generic_category(), "writing to the terminal");
  }
}

}  // namespace platform
