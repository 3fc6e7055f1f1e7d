/*
 * Starts the `task` program with posix_spawn and moves its standard streams: runPiped and
 * PipedChild use pipes, and runOnTerminal a pseudo-terminal. pump is the shared loop that feeds
 * stdin and drains output through non-blocking descriptors until the streams end, the child exits
 * or the deadline passes. reap then collects the exit status and peak memory, killing the child
 * once the deadline has passed. PipedChild keeps its pipes open between calls, so a test can
 * write, read lines and wait in any order, with output buffered by pollOutputs.
 */
#include "tests/e2e/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor and the string its output is appended to; the string must outlive the pump that
// uses it.
struct Reader {
  int fd;
  std::string* sink;
};

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// The pointers point into `items`, which must outlive the result; the closing nullptr ends the
// list as posix_spawn needs.
std::vector<char*> cstrings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const auto& item : items) {
    out.push_back(const_cast<char*>(item.c_str()));
  }
  out.push_back(nullptr);
  return out;
}

// Starts the program; the error text when it cannot.
std::optional<std::string> spawn(const ProcessSpec& spec, SpawnSetup& setup, pid_t& pid) {
  if (!spec.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(setup.actions(), spec.cwd.c_str());
  }
  // Children start with default signal handling whatever the test process ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(setup.attr(), &defaults);
  short flags = 0;
  posix_spawnattr_getflags(setup.attr(), &flags);
  // The signal set above only takes effect with POSIX_SPAWN_SETSIGDEF; the flags already set are
  // kept.
  posix_spawnattr_setflags(setup.attr(), static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
  auto argv = cstrings(spec.argv);
  auto envp = cstrings(spec.env);
  int rc = posix_spawn(&pid, spec.program.c_str(), setup.actions(), setup.attr(), argv.data(),
                       envp.data());
  if (rc != 0) {
    // posix_spawn returns the error number itself rather than setting errno.
    return std::string(std::strerror(rc));
  }
  return std::nullopt;
}

int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
    // A death by signal is reported as a shell does: SIGKILL (9) gives 137.
    return 128 + WTERMSIG(waitStatus);
  }
  return -1;
}

void setNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Reads what is there; false once the stream has ended.
bool drainInto(int fd, std::string& sink) {
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      sink.append(buf, static_cast<size_t>(n));
      continue;
    }
    // Only "would block" or an interrupted read keeps the stream; end of file (0) or any other
    // error ends it.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// Writes what the fd takes; false once everything is written or the reader is gone.
bool feed(int fd, const std::string& text, size_t& written) {
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    // Once everything is written the result is false, which the callers take as the moment to
    // close the input, so the child sees end of file.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
  return false;
}

// Moves input and output until the readers end (or, with `child`, until it exits) or the
// deadline passes. Returns the wait status when the child's exit was seen.
std::optional<int> pump(std::vector<Reader> readers, int& inputFd, const std::string& input,
                        Clock::time_point deadline, pid_t child, bool& timedOut) {
  size_t written = 0;
  // With empty input the first feed returns false at once and the input is closed before the loop.
  if (inputFd >= 0 && !feed(inputFd, input, written)) {
    closeFd(inputFd);
  }
  while (true) {
    // With a child, its exit ends the loop even while readers remain, since a terminal's master
    // does not end while the slave is held open; without a child, the loop ends when every reader
    // has ended.
    if (child > 0) {
      int waitStatus = 0;
      if (::waitpid(child, &waitStatus, WNOHANG) == child) {
        return waitStatus;
      }
    } else if (readers.empty()) {
      return std::nullopt;
    }
    if (Clock::now() >= deadline) {
      timedOut = true;
      return std::nullopt;
    }
    std::vector<pollfd> fds;
    for (const auto& reader : readers) {
      fds.push_back({reader.fd, POLLIN, 0});
    }
    if (inputFd >= 0) {
      fds.push_back({inputFd, POLLOUT, 0});
    }
    ::poll(fds.data(), fds.size(), 20);
    for (size_t i = 0; i < readers.size();) {
      if (!drainInto(readers[i].fd, *readers[i].sink)) {
        closeFd(readers[i].fd);
        // After erasing, i stays put, as the next reader has moved into its place.
        readers.erase(readers.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (inputFd >= 0 && !feed(inputFd, input, written)) {
      closeFd(inputFd);
    }
  }
}

// Waits for the child until the deadline, then kills it. `*peakKiB` is its peak resident size.
int reap(pid_t pid, Clock::time_point deadline, bool& timedOut, long* peakKiB) {
  int waitStatus = 0;
  rusage usage{};
  // wait4 returns 0 while the child runs; a timeout already set by pump leads to the kill at once.
  while (::wait4(pid, &waitStatus, WNOHANG, &usage) == 0) {
    if (timedOut || Clock::now() >= deadline) {
      timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &waitStatus, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *peakKiB = usage.ru_maxrss;
  return exitStatus(waitStatus);
}

// A program started with its standard streams on pipes; the test's ends are non-blocking.
struct PipedStart {
  pid_t pid = 0;
  int in = -1;
  int out = -1;
  int err = -1;
  std::string error;  // why it could not be started
};

// A descriptor for an output that cannot be written; -1 with errno set when it cannot be made.
int brokenOutput(Stdout kind) {
  switch (kind) {
    case Stdout::FullDisk:
      // Writes to /dev/full fail with ENOSPC.
      return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stdout::ClosedPipe: {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
      }
      ::close(fds[0]);
      // With the read end closed, the child's writes meet a pipe with no reader.
      return fds[1];
    }
    case Stdout::HungUpTerminal: {
      // Not the child's controlling terminal, so the hang-up sends no signal: writes fail.
      int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      char name[128] = "";
      if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
          ::ptsname_r(master, name, sizeof name) != 0) {
        return -1;
      }
      int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      ::close(master);
      return slave;
    }
    case Stdout::Captured:
      break;
  }
  return -1;
}

PipedStart startPiped(const ProcessSpec& spec) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the tests
  PipedStart started;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    started.error = std::strerror(errno);
    return started;
  }
  int stdoutFd = out[1];
  if (spec.stdoutTo != Stdout::Captured) {
    ::close(out[1]);  // nothing is captured: reading it ends at once
    // out[1] now holds the broken descriptor, so the closing loop below also releases it in the
    // parent.
    stdoutFd = out[1] = brokenOutput(spec.stdoutTo);
    if (stdoutFd < 0) {
      started.error = std::strerror(errno);
      return started;
    }
  }
  SpawnSetup setup;
  // The copies made by dup2 lose O_CLOEXEC, so only descriptors 0, 1 and 2 reach the program.
  posix_spawn_file_actions_adddup2(setup.actions(), in[0], 0);
  posix_spawn_file_actions_adddup2(setup.actions(), stdoutFd, 1);
  posix_spawn_file_actions_adddup2(setup.actions(), err[1], 2);
  auto error = spawn(spec, setup, started.pid);
  // The parent closes the child's ends, so its reads see end of file once the child closes its
  // own.
  for (int fd : {in[0], out[1], err[1]}) {
    ::close(fd);
  }
  if (error) {
    for (int fd : {in[1], out[0], err[0]}) {
      ::close(fd);
    }
    started.error = *error;
    return started;
  }
  for (int fd : {in[1], out[0], err[0]}) {
    setNonBlocking(fd);
  }
  started.in = in[1];
  started.out = out[0];
  started.err = err[0];
  return started;
}

}  // namespace

ProcessOutcome runPiped(const ProcessSpec& spec) {
  ProcessOutcome outcome;
  PipedStart started = startPiped(spec);
  if (!started.error.empty()) {
    outcome.spawnError = started.error;
    return outcome;
  }
  auto deadline = Clock::now() + spec.timeout;
  // With child 0, pump returns when both outputs have ended, and reap collects the exit
  // afterwards.
  pump({{started.out, &outcome.result.out}, {started.err, &outcome.result.err}}, started.in,
       spec.stdinText, deadline, 0, outcome.timedOut);
  closeFd(started.in);
  ::close(started.out);
  ::close(started.err);
  outcome.result.status = reap(started.pid, deadline, outcome.timedOut, &outcome.result.peakKiB);
  return outcome;
}

ProcessOutcome runOnTerminal(const ProcessSpec& spec, unsigned short columns, unsigned short rows) {
  ProcessOutcome outcome;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = "";
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    outcome.spawnError = std::strerror(errno);
    if (master >= 0) {
      ::close(master);
    }
    return outcome;
  }
  // Held open until the child has exited, so reading the master never sees a closed terminal
  // while the child is still starting.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  ::tcgetattr(slave, &mode);
  // Without echo the stdin text stays out of `out`; without ONLCR a "\n" is not turned into
  // "\r\n".
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  ::tcsetattr(slave, TCSANOW, &mode);
  winsize size{rows, columns, 0, 0};
  ::ioctl(slave, TIOCSWINSZ, &size);

  SpawnSetup setup;
  // A new session whose first terminal opened becomes its controlling terminal.
  posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(setup.actions(), 0, name, O_RDWR, 0);
  // Standard output and error are copies of the terminal opened as descriptor 0, so both land in
  // `out`.
  posix_spawn_file_actions_adddup2(setup.actions(), 0, 1);
  posix_spawn_file_actions_adddup2(setup.actions(), 0, 2);
  pid_t pid = 0;
  if (auto error = spawn(spec, setup, pid)) {
    ::close(slave);
    ::close(master);
    outcome.spawnError = *error;
    return outcome;
  }
  setNonBlocking(master);
  auto deadline = Clock::now() + spec.timeout;
  // Input goes through its own copy of the master so pump can close it without closing the reader.
  int inputFd = ::dup(master);
  setNonBlocking(inputFd);
  auto waitStatus = pump({{master, &outcome.result.out}}, inputFd, spec.stdinText, deadline, pid,
                         outcome.timedOut);
  closeFd(inputFd);
  ::close(slave);
  if (waitStatus) {
    // When pump saw the exit, peakKiB is left as it was, as only reap fills it.
    outcome.result.status = exitStatus(*waitStatus);
  } else {
    outcome.result.status = reap(pid, deadline, outcome.timedOut, &outcome.result.peakKiB);
  }
  // A last drain after the exit picks up what the child wrote just before it ended.
  drainInto(master, outcome.result.out);
  ::close(master);
  return outcome;
}

PipedChild::PipedChild(const ProcessSpec& spec) {
  PipedStart started = startPiped(spec);
  spawnError_ = started.error;
  pid_ = started.pid;
  in_ = started.in;
  out_ = started.out;
  errFd_ = started.err;
}

PipedChild::~PipedChild() {
  // Only a started child that was not yet waited for is killed and reaped.
  if (spawnError_.empty() && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeFd(in_);
  closeFd(out_);
  closeFd(errFd_);
}

bool PipedChild::write(const std::string& text) {
  size_t written = 0;
  // While the pipe is full, the loop waits up to 20 ms for room and drains the outputs, so a child
  // blocked on writing its output can go on reading; the result is true only when every byte was
  // written.
  while (in_ >= 0 && feed(in_, text, written)) {
    pollfd fd{in_, POLLOUT, 0};
    ::poll(&fd, 1, 20);
    pollOutputs(std::chrono::milliseconds(0));
  }
  return written == text.size();
}

void PipedChild::closeInput() {
  closeFd(in_);
}

void PipedChild::closeOutput() {
  closeFd(out_);
}

void PipedChild::pollOutputs(std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  for (int fd : {out_, errFd_}) {
    if (fd >= 0) {
      fds.push_back({fd, POLLIN, 0});
    }
  }
  if (fds.empty()) {
    return;
  }
  ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  // A stream that has ended is closed, and later polls leave it out.
  if (out_ >= 0 && !drainInto(out_, outBuffer_)) {
    closeFd(out_);
  }
  if (errFd_ >= 0 && !drainInto(errFd_, err_)) {
    closeFd(errFd_);
  }
}

std::optional<std::string> PipedChild::readLine(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (true) {
    // Buffered lines come first; the line is returned without its "\n".
    if (size_t end = outBuffer_.find('\n'); end != std::string::npos) {
      std::string line = outBuffer_.substr(0, end);
      outBuffer_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // After stdout has ended, text left in the buffer without a "\n" is never returned.
    if (out_ < 0 || left.count() <= 0) {
      return std::nullopt;
    }
    // Waiting in slices of at most 50 ms keeps the deadline checked between reads.
    pollOutputs(std::min(left, std::chrono::milliseconds(50)));
  }
}

int PipedChild::wait(std::chrono::milliseconds timeout, bool* timedOut) {
  if (!spawnError_.empty()) {
    return -1;
  }
  auto deadline = Clock::now() + timeout;
  int waitStatus = 0;
  bool killed = false;
  while (::waitpid(pid_, &waitStatus, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      killed = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &waitStatus, 0);
      break;
    }
    // Draining while waiting keeps a child that writes a lot from blocking on a full pipe.
    pollOutputs(std::chrono::milliseconds(20));
  }
  exited_ = true;
  // A last drain picks up output written before the exit.
  pollOutputs(std::chrono::milliseconds(0));
  if (timedOut) {
    *timedOut = killed;
  }
  return exitStatus(waitStatus);
}

void PipedChild::sendSignal(int signal) {
  // After wait() no signal is sent, as the pid may by then belong to another process.
  if (spawnError_.empty() && !exited_) {
    ::kill(pid_, signal);
  }
}

}  // namespace e2e
