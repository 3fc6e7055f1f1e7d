#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/internal/platform/tty.h"

// Reads a file descriptor to its end while watching what ends reading early: a request to
// stop, and (where the platform can tell) the loss of whoever reads our output. They are
// waited on together, so they are seen even while no input arrives.
namespace platform {

struct ReadOutcome {
  enum class Kind {
    EndOfInput,
    Stopped,     // `stop` was notified
    OutputGone,  // `outputFd` reported that its reader has gone
    Declined,    // the receiver of the bytes wanted no more
    Failed,
  };
  Kind kind = Kind::EndOfInput;
  std::string error;  // for Failed
};

// Hands each chunk read from `inFd` to `onBytes` until the end of input, until `stop`
// (nullptr for none) is notified, until `outputFd` (-1 for none) reports an error or a
// hang-up (POSIX; on Windows a pipe's reader going away shows only when a write fails), until
// `onBytes` returns false, or until reading fails.
ReadOutcome readUntilEnd(int inFd, const Wakeup* stop, int outputFd,
                         const std::function<bool(std::string_view)>& onBytes);

}  // namespace platform
