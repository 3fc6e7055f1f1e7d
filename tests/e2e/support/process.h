#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs a program directly (no shell) with a given environment, feeding its standard input and
// capturing its output.
namespace e2e {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when a signal ended it
  std::string out;  // standard output (on a terminal: everything the program wrote)
  std::string err;  // standard error (empty on a terminal)
};

struct ProcessSpec {
  std::string program;            // path of the executable
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value" entries: the whole environment
  std::string cwd;
  std::string stdinText;
  std::chrono::milliseconds timeout{30000};
};

struct ProcessOutcome {
  RunResult result;
  bool timedOut = false;   // killed at the time limit
  std::string spawnError;  // the program could not be started
};

// Standard input is a pipe closed after `stdinText`; output and error are separate pipes.
ProcessOutcome runPiped(const ProcessSpec& spec);

// Standard input, output and error are one pseudo-terminal of the given size, in line mode
// without echo and without newline translation. `stdinText` is typed into it; the terminal
// gives no end of input.
ProcessOutcome runOnTerminal(const ProcessSpec& spec, unsigned short columns, unsigned short rows);

}  // namespace e2e
