#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Runs a program directly (no shell) with a given environment, feeding its standard input and
// capturing its output.
namespace e2e {

struct RunResult {
  int status = -1;   // exit status; 128 + signal number when a signal ended it
  std::string out;   // standard output (on a terminal: everything the program wrote)
  std::string err;   // standard error (empty on a terminal)
  long peakKiB = 0;  // the program's peak resident size
};

// Where a piped program's standard output goes: the captured pipe, or one of the outputs
// that cannot be written (nothing is captured then).
enum class Stdout {
  Captured,
  FullDisk,        // /dev/full: every write fails with "No space left on device"
  ClosedPipe,      // a pipe whose reader has gone
  HungUpTerminal,  // a terminal whose other side has been closed
};

struct ProcessSpec {
  std::string program;            // path of the executable
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value" entries: the whole environment
  std::string cwd;
  std::string stdinText;
  std::chrono::milliseconds timeout{30000};
  Stdout stdoutTo = Stdout::Captured;  // runPiped only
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

namespace e2e {

// A program that keeps running while a test writes its standard input and reads its standard
// output line by line (a server speaking a line protocol). Standard error is collected on the
// side. The destructor kills the program when it is still running.
class PipedChild {
 public:
  // `spec.stdinText` and `spec.timeout` are not used.
  explicit PipedChild(const ProcessSpec& spec);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  // Why the program could not be started; empty when it runs.
  const std::string& spawnError() const { return spawnError_; }
  // False when the program no longer reads its input.
  bool write(const std::string& text);
  void closeInput();
  // Stops reading standard output: the program's writes there fail from now on.
  void closeOutput();
  // The next line of standard output without its line feed; nullopt at the end of the output
  // or when none is complete within `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  // Waits for the exit, killing the program after `timeout`; the status as RunResult's.
  int wait(std::chrono::milliseconds timeout, bool* timedOut = nullptr);
  void sendSignal(int signal);
  // Standard error as read so far.
  const std::string& errorText() const { return err_; }

 private:
  // Reads whatever both outputs hold, waiting at most `timeout` for something to arrive.
  void pollOutputs(std::chrono::milliseconds timeout);

  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int errFd_ = -1;
  std::string outBuffer_;
  std::string err_;
  std::string spawnError_;
  bool exited_ = false;
};

}  // namespace e2e
