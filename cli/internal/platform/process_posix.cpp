/*
 * POSIX process start-up through posix_spawn. findProgram resolves argv[0] on PATH, and SpawnSetup
 * describes the child's descriptors and signals. With capture, the write end of a pipe becomes the
 * child's standard output, and the parent closes its copy and reads to end of file. Only then does
 * waitpid turn the child's status into an error text. Reading before waiting matters: a child
 * writing more than the pipe holds would otherwise block while the parent waits.
 */
#include "cli/internal/platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "cli/internal/platform/fdio_posix.h"

extern char** environ;

namespace platform {
namespace {

// Needs a regular file that access(X_OK) accepts, so a directory with execute permission is not a
// program.
bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string errorText(int err) {
  return std::system_category().message(err);
}

// Closes the descriptors it holds when it goes out of scope.
struct Pipe {
  // -1 marks an end never opened or already closed; without capture the pipe is never made and the
  // destructor closes nothing.
  int fds[2] = {-1, -1};
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  // Without this, the parent's own write end would keep the pipe open and readAll would never see
  // end of file.
  void closeWriteEnd() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

// What the child starts with: standard input from /dev/null, the output streams as asked,
// no other descriptor, and the signal handling of a fresh process (whatever this one ignores
// or blocks).
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;

  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int prepare(const ProgramSpec& spec, int captureFd) {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Resets every signal to its default action and unblocks all; the flags are what make
    // posix_spawn apply both. Each step runs only if the previous one returned 0.
    int rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (rc == 0) {
      rc = posix_spawnattr_setsigmask(&attr, &none);
    }
    if (rc == 0) {
      rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    if (rc == 0) {
      rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (rc == 0) {
      rc = route(STDOUT_FILENO, spec.out, captureFd);
    }
    if (rc == 0) {
      rc = route(STDERR_FILENO, spec.err, -1);
    }
    // Nothing else this process holds open reaches the child: not every library marks its
    // descriptors close-on-exec (libcurl's own socket pairs, for one).
    if (rc == 0) {
      rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    }
    return rc;
  }

 private:
  int route(int fd, Output output, int captureFd) {
    switch (output) {
      case Output::Inherit:
        return 0;
      case Output::Discard:
        return posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
      case Output::Capture:
        // Capture with no pipe is EINVAL; standard error is always routed with -1, so Capture
        // there fails to start.
        return captureFd < 0 ? EINVAL : posix_spawn_file_actions_adddup2(&actions, captureFd, fd);
    }
    // Reached only for a value outside the enum.
    return EINVAL;
  }
};

// Returns what was read once readRetrying reports end of file or an error.
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = readRetrying(fd, buf, sizeof buf);
    if (n <= 0) {
      return out;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> waitFor(pid_t pid) {
  int status = 0;
  // waitpid is repeated only when a signal interrupted it.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return fmt::format("wait: {}", errorText(errno));
    }
  }
  if (WIFSIGNALED(status)) {
    return fmt::format("signal: {}", strsignal(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    return fmt::format("exit status {}", WEXITSTATUS(status));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) {
    return std::nullopt;
  }
  // A name with a slash, such as "./tool" or "/usr/bin/git", is checked directly, with no PATH
  // search.
  if (name.find('/') != std::string::npos) {
    return isExecutableFile(name) ? std::optional(name) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return std::nullopt;
  }
  std::string_view rest = path;
  // For PATH "/bin::/usr/bin" and "git", it tries "/bin/git", "./git", then "/usr/bin/git".
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty element names the current directory.
    std::string candidate = dir.empty() ? "./" + name : fmt::format("{}/{}", dir, name);
    if (isExecutableFile(candidate)) {
      return candidate;
    }
    if (colon == std::string_view::npos) {
      return std::nullopt;
    }
    rest.remove_prefix(colon + 1);
  }
}

outcome::Result<std::string> runProgram(const ProgramSpec& spec) {
  outcome::Result<std::string> result;
  const std::string name = spec.argv.empty() ? "" : spec.argv.front();
  auto program = findProgram(name);
  if (!program) {
    result.error = fmt::format("exec: \"{}\": executable file not found in $PATH", name);
    return result;
  }
  Pipe pipe;
  // O_CLOEXEC keeps both ends out of the child by themselves; the child gets the write end only
  // through the dup2 onto its standard output.
  if (spec.out == Output::Capture && ::pipe2(pipe.fds, O_CLOEXEC) != 0) {
    result.error = fmt::format("pipe: {}", errorText(errno));
    return result;
  }
  SpawnSetup setup;
  std::vector<char*> argv;
  for (const auto& arg : spec.argv) {
    // posix_spawn takes non-const pointers; the strings belong to spec and outlive the call.
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // pipe.fds[1] is -1 when nothing is captured, which route accepts for every output but Capture.
  int rc = setup.prepare(spec, pipe.fds[1]);
  if (rc == 0) {
    rc = posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  }
  if (rc != 0) {
    // rc is an error number returned by the spawn calls, not errno.
    result.error = fmt::format("fork/exec {}: {}", *program, errorText(rc));
    return result;
  }
  if (spec.out == Output::Capture) {
    pipe.closeWriteEnd();
    result.value = readAll(pipe.fds[0]);
  }
  // The captured value is kept even when the program fails.
  result.error = waitFor(pid);
  return result;
}

}  // namespace platform
