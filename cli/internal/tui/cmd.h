#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tui {

// What Update asks the runtime to do after a message: nothing, background work, a one-shot
// timer, several of these at once, or quitting. `Msg` is the model's message type; work
// returns at most one message, which the runtime hands to Update like any other.
template <class Msg>
class Cmd {
 public:
  enum class Kind { None, Perform, After, Batch, Quit };
  // Work producing at most one message. It gets copies of what it needs, never the model.
  using Work = std::function<std::optional<Msg>()>;

  // Nothing to do.
  Cmd() = default;

  // Runs `work` on a thread of its own. An exception it throws ends the program and
  // reaches the caller of Program::run.
  static Cmd perform(Work work) {
    Cmd cmd(Kind::Perform);
    cmd.work_ = std::move(work);
    return cmd;
  }

  // Calls `work` on the loop's thread once `delay` has passed (so it must be quick) and
  // delivers its message: a one-shot timer.
  static Cmd after(std::chrono::milliseconds delay, Work work) {
    Cmd cmd(Kind::After);
    cmd.delay_ = delay;
    cmd.work_ = std::move(work);
    return cmd;
  }

  // Starts every command at once; each delivers its own message. Empty commands are
  // dropped: a batch of one is that command, a batch of none is nothing.
  static Cmd batch(std::vector<Cmd> cmds) {
    std::erase_if(cmds, [](const Cmd& cmd) { return cmd.empty(); });
    if (cmds.size() <= 1) {
      return cmds.empty() ? Cmd() : std::move(cmds.front());
    }
    Cmd cmd(Kind::Batch);
    cmd.commands_ = std::move(cmds);
    return cmd;
  }

  // Ends the program once the current message is handled and drawn.
  static Cmd quit() { return Cmd(Kind::Quit); }

  Kind kind() const { return kind_; }
  bool empty() const { return kind_ == Kind::None; }
  // The delay of an After command; zero for the others.
  std::chrono::milliseconds delay() const { return delay_; }
  // The members of a Batch; empty for the others.
  const std::vector<Cmd>& commands() const { return commands_; }
  // Runs the work of a Perform or After command here and now (what the runtime does on its
  // worker or at the timer); nullopt for the other kinds.
  std::optional<Msg> run() const { return work_ ? work_() : std::nullopt; }

 private:
  explicit Cmd(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::None;
  std::chrono::milliseconds delay_{0};
  Work work_;
  std::vector<Cmd> commands_;
};

}  // namespace tui
