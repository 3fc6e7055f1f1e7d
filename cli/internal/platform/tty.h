#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// What a full-screen program needs from the operating system: a terminal in raw mode on the
// alternate screen, a way to wake a waiting thread, signals turned into wake-ups, and waiting
// on the terminal without spinning. One full-screen session per process at a time.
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

// A self-pipe: notify() from any thread or signal handler makes fd() readable until drain().
class WakePipe {
 public:
  // Throws std::system_error when the pipe cannot be made.
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  void notify() const noexcept;
  void drain() const noexcept;
  int fd() const { return read_; }
  int notifyFd() const { return write_; }

 private:
  int read_ = -1;
  int write_ = -1;
};

// While alive, SIGWINCH, SIGINT, SIGTERM and SIGHUP are caught and each one writes to the
// given descriptor (a WakePipe's notifyFd()). A signal the process ignored stays ignored. The
// previous handlers come back with the destructor.
class SignalWatch {
 public:
  explicit SignalWatch(int notifyFd);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether the window size changed since the last call.
  bool takeResize();
  // The termination signal received since the last call; 0 when none.
  int takeTermination();
};

// Which of the two descriptors became readable.
struct Readiness {
  bool input = false;
  bool wake = false;
};

// Blocks until inputFd or wakeFd is readable or the timeout passes (no timeout: wait as long
// as it takes). An interrupted wait returns with nothing ready.
Readiness waitReadable(int inputFd, int wakeFd, std::optional<std::chrono::milliseconds> timeout);

// The bytes that one read returns; nullopt at end of input or on a read error.
std::optional<std::string> readSome(int fd);

// Writes every byte, retrying after interruptions and partial writes. Throws
// std::system_error when the descriptor refuses them.
void writeAll(int fd, std::string_view bytes);

}  // namespace platform
