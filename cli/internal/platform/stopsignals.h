#pragma once

#include <memory>

#include "cli/internal/platform/tty.h"

// Turns SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and closing the console) into a
// notification of a Wakeup, so that a loop waiting for input sees them without doing any work
// inside a signal handler. One instance at a time.
namespace platform {

class StopSignals {
 public:
  // The first signal notifies `wake`, which must outlive this object. After it, a repeated
  // signal has its default effect, so a second interrupt ends a server that is still
  // finishing its calls. Throws std::system_error when a handler cannot be installed.
  explicit StopSignals(const Wakeup& wake);
  // Puts the previous handlers back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void restore();

  struct Previous;  // the handlers in place before
  std::unique_ptr<Previous> previous_;
};

}  // namespace platform
