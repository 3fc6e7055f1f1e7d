/*
 * Drives a tmux server of the test's own: each method runs the tmux binary once through runPiped,
 * pointed at a socket and a configuration in the test's directory, and returns what tmux wrote to
 * standard output. The constructor writes the configuration that every later call loads, and the
 * destructor kills the server. waitFor captures the pane through pollUntil every 20 ms until all
 * expected strings appear or kPollDeadline passes.
 */
#include "tests/e2e/support/tmux.h"

#include <fstream>
#include <thread>

#include "tests/e2e/support/process.h"

namespace e2e {

using namespace std::chrono_literals;

Tmux::Tmux(std::string dir) : dir_(std::move(dir)) {
  // Programs may set tmux's paste buffers (OSC 52), so a test can see whether one did.
  std::ofstream(dir_ + "/tmux.conf") << "set -g status off\nset -g set-clipboard on\n";
}

Tmux::~Tmux() {
  // Ends the server and its session; the result is discarded, so a server that never started
  // causes no error here.
  tmux({"kill-server"});
}

void Tmux::start(const std::string& command) {
  tmux({"new-session", "-d", "-x", "120", "-y", "40", command});
}

void Tmux::keys(const std::vector<std::string>& names) {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void Tmux::type(const std::string& text) {
  // -l sends the text literally, so words such as "Enter" are typed as letters rather than read as
  // key names.
  tmux({"send-keys", "-l", text});
}

std::string Tmux::screen() {
  return tmux({"capture-pane", "-p"});
}

std::string Tmux::show(const std::string& format) {
  return tmux({"display-message", "-p", format});
}

std::string Tmux::buffers() {
  return tmux({"list-buffers"});
}

bool Tmux::waitFor(const std::vector<std::string>& texts) {
  return pollUntil([&] {
    const std::string shown = screen();
    for (const std::string& text : texts) {
      if (shown.find(text) == std::string::npos) {
        return false;
      }
    }
    return true;
  });
}

std::string Tmux::tmux(std::vector<std::string> args) {
  ProcessSpec spec;
  spec.program = "/usr/bin/tmux";
  // -S keeps the server on a socket inside dir_, so each directory has its own server; -f loads
  // the configuration the constructor wrote.
  spec.argv = {"tmux", "-S", dir_ + "/tmux.sock", "-f", dir_ + "/tmux.conf"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.env = {"PATH=/usr/bin:/bin", "HOME=" + dir_, "TERM=xterm-256color", "LANG=C.UTF-8"};
  spec.cwd = dir_;
  spec.timeout = 10s;
  // Only standard output comes back: a failed or timed-out tmux call shows up only as missing or
  // short text.
  return runPiped(spec).result.out;
}

bool pollUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPollDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace e2e
