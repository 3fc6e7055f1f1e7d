#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a full-screen program needs from the operating system: a terminal in raw mode on the
// alternate screen, a way to wake a waiting thread, signals turned into wake-ups, and waiting
// on the terminal without spinning. One full-screen session per process at a time.
// Descriptors are the C runtime's (0 to 2 for the standard streams) on every system.
namespace platform {

// Raw mode (no echo, no line editing, no signal keys, no flow control, so ctrl+c, ctrl+s and
// ctrl+z arrive as bytes), the alternate screen, a hidden cursor, no automatic line wrap and
// bracketed paste, for the life of the object. The terminal is put back as it was by the
// destructor and also when the process crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL):
// the crash handler writes the saved settings back and leaves the alternate screen with
// async-signal-safe calls only, then lets the signal take its course.
class TerminalSession {
 public:
  // Throws std::runtime_error when either descriptor is not a terminal or raw mode fails.
  TerminalSession(int inputFd, int outputFd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
};

// Wakes a thread waiting in waitReadable() or readUntilEnd() (platform/readloop.h): notify()
// from any thread, or from a signal handler, makes it ready until drain(). A self-pipe on
// POSIX systems, an event on Windows.
class Wakeup {
 public:
  // Throws std::system_error when it cannot be made.
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  void notify() const noexcept;
  void drain() const noexcept;

  // What the system waits on; defined by each platform's implementation.
  struct Handles;
  const Handles& handles() const { return *handles_; }

 private:
  std::unique_ptr<Handles> handles_;
};

// While alive, SIGWINCH, SIGINT, SIGTERM and SIGHUP are caught and each one notifies the
// given Wakeup (on Windows: console window size changes, and Ctrl+Break). A signal the
// process ignored stays ignored. The previous handlers come back with the destructor.
class SignalWatch {
 public:
  explicit SignalWatch(const Wakeup& wake);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the window size changed since the last call.
  bool takeResize();
  // The termination signal received since the last call; 0 when none.
  int takeTermination();
};

// Which of the two became ready.
struct Readiness {
  bool input = false;
  bool wake = false;
};

// Blocks until inputFd is readable, `wake` is notified or the timeout passes (no timeout: wait
// as long as it takes). An interrupted wait returns with nothing ready, and so may a wait on
// a system that has to look at the window size from time to time.
Readiness waitReadable(int inputFd, const Wakeup& wake,
                       std::optional<std::chrono::milliseconds> timeout);

// The bytes that one read returns; nullopt at end of input or on a read error. On a Windows
// console, the key presses waiting as the bytes a terminal sends for them.
std::optional<std::string> readSome(int fd);

// Writes every byte, retrying after interruptions and partial writes. Throws
// std::system_error when the descriptor refuses them.
void writeAll(int fd, std::string_view bytes);

}  // namespace platform
