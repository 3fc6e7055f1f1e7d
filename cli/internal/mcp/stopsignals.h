#pragma once

#include <csignal>

// Turns SIGINT and SIGTERM into a readable file descriptor, so that a loop waiting in poll()
// sees them without doing any work inside a signal handler. One instance at a time.
namespace mcp {

class StopSignals {
 public:
  // Throws std::system_error when the pipe cannot be made or a handler cannot be installed.
  StopSignals();
  // Puts the previous handlers back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Becomes readable once a signal has arrived. After the first one, a repeated signal has its
  // default effect, so a second interrupt ends a server that is still finishing its calls.
  int fd() const { return readFd_; }

 private:
  void restore();

  int readFd_ = -1;
  int writeFd_ = -1;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  bool intInstalled_ = false;
  bool termInstalled_ = false;
};

}  // namespace mcp
