#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/internal/outcome/outcome.h"

// Starting other programs: found on the search path, given an argument vector, never run
// through a shell, so no argument is ever interpreted.
namespace platform {

// Where one of the child's output streams goes.
enum class Output {
  Inherit,  // this process's own stream
  Discard,  // nowhere
  Capture,  // kept as runProgram's value (standard output only)
};

struct ProgramSpec {
  std::vector<std::string> argv;  // argv[0] is the program's name, looked up on PATH
  Output out = Output::Inherit;
  Output err = Output::Inherit;  // Inherit or Discard
};

// The path of the executable file `name` on the search path (a name holding a slash is taken
// as a path); nullopt when there is none.
std::optional<std::string> findProgram(const std::string& name);

// Runs the program with an empty standard input and waits for it to end. The value is the
// captured standard output; the error says why the program did not succeed: it could not be
// started, "exit status N" for a non-zero status, or "signal: NAME" when a signal ended it.
outcome::Result<std::string> runProgram(const ProgramSpec& spec);

}  // namespace platform
