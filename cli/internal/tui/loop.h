#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/internal/tui/frame.h"
#include "cli/internal/tui/key.h"

namespace platform {
class SignalWatch;
}

namespace tui {

// The terminal's size in cells: sent once at start and again whenever it changes.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;

  bool operator==(const WindowSizeMsg&) const = default;
};

// The engine behind Program, free of any message type: it owns the terminal while run()
// lasts, waits for input, background results, timers and signals without spinning, hands
// each event to its handler on the calling thread one at a time, and redraws after each.
class EventLoop {
 public:
  struct Handlers {
    std::function<void(const KeyMsg&)> key;
    std::function<void(const WindowSizeMsg&)> resize;
    std::function<std::string()> view;
  };

  EventLoop(int inputFd, int outputFd);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Takes the terminal (raw mode, alternate screen, hidden cursor), calls `start`, reports
  // the size, and then handles events until quit(). The terminal is restored on every way
  // out. Returns the reason when the terminal cannot be used or its input ends. Exceptions
  // from the handlers and from background work pass through after the restore. SIGINT,
  // SIGTERM and SIGHUP end the loop, restore the terminal and are raised again.
  std::optional<std::string> run(const Handlers& handlers, const std::function<void()>& start);

  // Runs `work` on a thread of its own; the event it returns (if any) is handled on the
  // loop's thread. The thread is abandoned, not joined, when the loop ends first.
  void spawn(std::function<std::function<void()>()> work);
  // Handles `fire` as an event once `delay` has passed.
  void after(std::chrono::milliseconds delay, std::function<void()> fire);
  // Ends run() once the current event is handled and drawn; later events are dropped.
  void quit();

 private:
  using Clock = std::chrono::steady_clock;
  struct Mailbox;

  int handleEvents(platform::SignalWatch& signals);
  std::optional<std::chrono::milliseconds> nextTimeout() const;
  void readInput();
  void decodeInput();
  void fireDueTimers();
  void deliver(const std::function<void()>& event);
  void deliverSize();
  void render();

  int inputFd_;
  int outputFd_;
  std::shared_ptr<Mailbox> mailbox_;
  const Handlers* handlers_ = nullptr;
  std::multimap<Clock::time_point, std::function<void()>> timers_;
  bool quitting_ = false;
  bool inputEnded_ = false;
  std::string pendingInput_;
  Clock::time_point lastInput_;
  Frame shown_;
  bool redrawAll_ = true;
  int height_ = 0;
};

}  // namespace tui
