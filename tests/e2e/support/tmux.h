#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A terminal for full-screen tests: a tmux server of the test's own (its own socket) with one
// 120x40 pane; keys are typed with send-keys and the screen is read with capture-pane.
namespace e2e {

class Tmux {
 public:
  // `dir` holds the socket and the configuration.
  explicit Tmux(std::string dir);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the pane running the shell line `command`.
  void start(const std::string& command);
  // Keys by tmux name ("j", "Enter", "Escape").
  void keys(const std::vector<std::string>& names);
  void type(const std::string& text);
  std::string screen();
  // A tmux format expanded for the pane ("#{alternate_on}").
  std::string show(const std::string& format);
  // The paste buffers, one line each; empty when there are none.
  std::string buffers();

  // Polls the screen until every text is on it; false at the deadline.
  bool waitFor(const std::vector<std::string>& texts);

 private:
  std::string tmux(std::vector<std::string> args);

  std::string dir_;
};

// How long a test waits for something it polls for (a screen, a call at the service).
constexpr std::chrono::seconds kPollDeadline{15};

// Polls `done` every 20 ms until it holds; false when it still does not at the deadline.
bool pollUntil(const std::function<bool()>& done);

}  // namespace e2e
