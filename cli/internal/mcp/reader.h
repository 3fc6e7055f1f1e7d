#pragma once

#include <functional>
#include <string>
#include <string_view>

// Reads a file descriptor to its end while watching a second one that asks to stop: both are
// waited on together in poll(), so a stop request is seen even while no input arrives.
namespace mcp {

struct ReadOutcome {
  enum class Kind { EndOfInput, Stopped, Failed };
  Kind kind = Kind::EndOfInput;
  std::string error;  // for Failed
};

// Hands each chunk read from `inFd` to `onBytes` until the end of input, until `stopFd`
// (-1 for none) becomes readable, or until reading fails.
ReadOutcome ReadUntilEnd(int inFd, int stopFd,
                         const std::function<void(std::string_view)>& onBytes);

}  // namespace mcp
