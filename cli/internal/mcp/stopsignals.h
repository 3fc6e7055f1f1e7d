#pragma once

#include <memory>

// Turns SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and closing the console) into a
// readable file descriptor, so that a loop waiting for input sees them without doing any work
// inside a signal handler. One instance at a time.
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
  struct Previous;  // the handlers in place before
  std::unique_ptr<Previous> previous_;
};

}  // namespace mcp
