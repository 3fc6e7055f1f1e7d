#include "tests/e2e/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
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
  posix_spawnattr_setflags(setup.attr(), static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
  auto argv = cstrings(spec.argv);
  auto envp = cstrings(spec.env);
  int rc = posix_spawn(&pid, spec.program.c_str(), setup.actions(), setup.attr(), argv.data(),
                       envp.data());
  if (rc != 0) {
    return std::string(std::strerror(rc));
  }
  return std::nullopt;
}

int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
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
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
  return false;
}

// Moves input and output until the readers end (or, with `child`, until it exits) or the
// deadline passes. Returns the wait status when the child's exit was seen.
std::optional<int> pump(std::vector<Reader> readers, int& inputFd, const std::string& input,
                        Clock::time_point deadline, pid_t child, bool& timedOut) {
  size_t written = 0;
  if (inputFd >= 0 && !feed(inputFd, input, written)) {
    closeFd(inputFd);
  }
  while (true) {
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

// Waits for the child until the deadline, then kills it.
int reap(pid_t pid, Clock::time_point deadline, bool& timedOut) {
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, WNOHANG) == 0) {
    if (timedOut || Clock::now() >= deadline) {
      timedOut = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &waitStatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitStatus(waitStatus);
}

}  // namespace

ProcessOutcome runPiped(const ProcessSpec& spec) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the tests
  ProcessOutcome outcome;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    outcome.spawnError = std::strerror(errno);
    return outcome;
  }
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(setup.actions(), in[0], 0);
  posix_spawn_file_actions_adddup2(setup.actions(), out[1], 1);
  posix_spawn_file_actions_adddup2(setup.actions(), err[1], 2);
  pid_t pid = 0;
  auto error = spawn(spec, setup, pid);
  for (int fd : {in[0], out[1], err[1]}) {
    ::close(fd);
  }
  if (error) {
    for (int fd : {in[1], out[0], err[0]}) {
      ::close(fd);
    }
    outcome.spawnError = *error;
    return outcome;
  }
  for (int fd : {in[1], out[0], err[0]}) {
    setNonBlocking(fd);
  }
  auto deadline = Clock::now() + spec.timeout;
  int inputFd = in[1];
  pump({{out[0], &outcome.result.out}, {err[0], &outcome.result.err}}, inputFd, spec.stdinText,
       deadline, 0, outcome.timedOut);
  closeFd(inputFd);
  ::close(out[0]);
  ::close(err[0]);
  outcome.result.status = reap(pid, deadline, outcome.timedOut);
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
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  ::tcsetattr(slave, TCSANOW, &mode);
  winsize size{rows, columns, 0, 0};
  ::ioctl(slave, TIOCSWINSZ, &size);

  SpawnSetup setup;
  // A new session whose first terminal opened becomes its controlling terminal.
  posix_spawnattr_setflags(setup.attr(), POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(setup.actions(), 0, name, O_RDWR, 0);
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
  int inputFd = ::dup(master);
  setNonBlocking(inputFd);
  auto waitStatus = pump({{master, &outcome.result.out}}, inputFd, spec.stdinText, deadline, pid,
                         outcome.timedOut);
  closeFd(inputFd);
  ::close(slave);
  if (waitStatus) {
    outcome.result.status = exitStatus(*waitStatus);
  } else {
    outcome.result.status = reap(pid, deadline, outcome.timedOut);
  }
  drainInto(master, outcome.result.out);
  ::close(master);
  return outcome;
}

}  // namespace e2e
