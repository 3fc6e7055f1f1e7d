#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>

#include "cli/internal/tui/cmd.h"
#include "cli/internal/tui/key.h"
#include "cli/internal/tui/loop.h"

// A terminal UI runtime of the model/update/view kind. A model type supplies
//   using Msg = std::variant<tui::KeyMsg, tui::WindowSizeMsg, ...its own messages...>;
//   tui::Cmd<Msg> Init();                 // the first command
//   tui::Cmd<Msg> Update(const Msg& msg); // changes the model, may ask for more work
//   std::string View() const;             // the whole screen, lines separated by "\n"
// and Program runs it on the terminal: every key press, size change, background result and
// timer becomes one call of Update, followed by a redraw of View. Update and View never
// touch the terminal, so they are tested by calling them.
namespace tui {

template <class M>
concept Model =
    requires(M& model, const M& shown, const typename M::Msg& msg) {
      { model.Init() } -> std::same_as<Cmd<typename M::Msg>>;
      { model.Update(msg) } -> std::same_as<Cmd<typename M::Msg>>;
      { shown.View() } -> std::convertible_to<std::string>;
    } && std::constructible_from<typename M::Msg, KeyMsg> &&
    std::constructible_from<typename M::Msg, WindowSizeMsg> &&
    std::copy_constructible<typename M::Msg>;

// The terminal the program runs on: standard input and output unless told otherwise.
struct ProgramOptions {
  int inputFd = 0;
  int outputFd = 1;
};

template <Model M>
class Program {
 public:
  using Msg = typename M::Msg;

  // The model stays the caller's; it is changed in place and can be read after `run`.
  explicit Program(M& model, ProgramOptions options = {})
      : model_(model), loop_(options.inputFd, options.outputFd) {}

  // Runs until the model returns Cmd::quit(). Returns the reason when the terminal cannot
  // be used (not a terminal, raw mode refused) or its input ends; the terminal is restored
  // on every way out, including exceptions (which pass through) and crashes.
  std::optional<std::string> run() {
    EventLoop::Handlers handlers{
        [this](const KeyMsg& key) { deliver(Msg(key)); },
        [this](const WindowSizeMsg& size) { deliver(Msg(size)); },
        [this] { return std::string(model_.View()); },
    };
    return loop_.run(handlers, [this] { start(model_.Init()); });
  }

 private:
  using Kind = typename Cmd<Msg>::Kind;

  void deliver(const Msg& msg) { start(model_.Update(msg)); }

  void start(const Cmd<Msg>& cmd) {
    switch (cmd.kind()) {
      case Kind::None:
        return;
      case Kind::Quit:
        loop_.quit();
        return;
      case Kind::Batch:
        for (const Cmd<Msg>& member : cmd.commands()) {
          start(member);
        }
        return;
      case Kind::Perform:
        loop_.spawn([this, cmd]() -> std::function<void()> {
          std::optional<Msg> msg = cmd.run();
          if (!msg) {
            return {};
          }
          return [this, msg = std::move(*msg)] { deliver(msg); };
        });
        return;
      case Kind::After:
        loop_.after(cmd.delay(), [this, cmd] {
          if (std::optional<Msg> msg = cmd.run()) {
            deliver(*msg);
          }
        });
        return;
    }
  }

  M& model_;
  EventLoop loop_;
};

}  // namespace tui
