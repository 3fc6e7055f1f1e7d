/*
 * Runs a single-threaded event loop. Each pass waits for input, a wake-up handle or the nearest
 * deadline, then handles signals, resizes, decoded keys, results posted by background threads and
 * due timers, in that order. Every delivered event calls a handler and then redraws, writing only
 * changed lines unless a full redraw is due. Background work runs on detached threads that post
 * closures to a shared mailbox. Timers are kept ordered by deadline, earliest first.
 */
#include "cli/internal/tui/loop.h"

#include <algorithm>
#include <csignal>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/platform/tty.h"

namespace tui {

namespace {

constexpr WindowSizeMsg kFallbackSize{80, 24};

}  // namespace

// Where background threads leave their results; it outlives the loop while any of them
// still runs.
struct EventLoop::Mailbox {
  std::mutex mutex;
  std::deque<std::function<void()>> events;
  // Lets `post` wake the loop out of waitReadable from another thread.
  platform::Wakeup wake;

  void post(std::function<void()> event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    }
    wake.notify();
  }

  // Swaps the whole queue out under the lock, so the events run without holding it; anything
  // posted meanwhile waits for the next pass.
  std::deque<std::function<void()>> take() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

EventLoop::EventLoop(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), mailbox_(std::make_shared<Mailbox>()) {}

EventLoop::~EventLoop() = default;

std::optional<std::string> EventLoop::run(const Handlers& handlers,
                                          const std::function<void()>& start) {
  // All per-run state is reset here, so each run starts clean.
  handlers_ = &handlers;
  quitting_ = false;
  inputEnded_ = false;
  pendingInput_.clear();
  timers_.clear();
  shown_.clear();
  redrawAll_ = true;
  // Signals are watched before the terminal changes, so that none can end the process
  // while the terminal is raw.
  std::optional<platform::SignalWatch> signals;
  signals.emplace(mailbox_->wake);
  int termination = 0;
  {
    std::optional<platform::TerminalSession> session;
    try {
      // If the terminal cannot be set up, the error text is returned before `start` runs.
      session.emplace(inputFd_, outputFd_);
    } catch (const std::exception& error) {
      return error.what();
    }
    start();
    deliverSize();
    // The session's scope ends right after this, before any signal is raised again below.
    termination = handleEvents(*signals);
  }
  if (termination == 0) {
    // A signal that arrived after the loop stopped for another reason is still acted on.
    termination = signals->takeTermination();
  }
  signals.reset();
  if (termination != 0) {
    // Raised only after the watch is reset; the return below is reached only if raising does not
    // end the process.
    std::raise(termination);
    return "interrupted";
  }
  if (inputEnded_) {
    return "the terminal's input ended";
  }
  return std::nullopt;
}

int EventLoop::handleEvents(platform::SignalWatch& signals) {
  while (!quitting_) {
    platform::Readiness ready = platform::waitReadable(inputFd_, mailbox_->wake, nextTimeout());
    if (ready.wake) {
      // Drained so that the wake which ended this wait is used up.
      mailbox_->wake.drain();
    }
    if (int termination = signals.takeTermination(); termination != 0) {
      return termination;
    }
    if (signals.takeResize()) {
      redrawAll_ = true;
      deliverSize();
    }
    if (ready.input) {
      readInput();
    }
    // Runs on every pass, even without new bytes, so a stalled escape sequence is flushed once
    // nextTimeout wakes the loop after the escape delay.
    decodeInput();
    for (const auto& event : mailbox_->take()) {
      deliver(event);
    }
    fireDueTimers();
  }
  return 0;
}

std::optional<std::chrono::milliseconds> EventLoop::nextTimeout() const {
  std::optional<Clock::time_point> due;
  if (!pendingInput_.empty()) {
    // Wakes up when the pending partial sequence would be flushed.
    due = lastInput_ + kEscapeDelay;
  }
  if (!timers_.empty() && (!due || timers_.begin()->first < *due)) {
    due = timers_.begin()->first;
  }
  if (!due) {
    return std::nullopt;
  }
  // Rounded up, so that the wait never ends just before the moment and spins.
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()));
}

void EventLoop::readInput() {
  std::optional<std::string> bytes = platform::readSome(inputFd_);
  if (!bytes) {
    inputEnded_ = true;
    quitting_ = true;
    return;
  }
  pendingInput_ += *bytes;
  lastInput_ = Clock::now();
}

void EventLoop::decodeInput() {
  if (pendingInput_.empty()) {
    return;
  }
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
  DecodedKeys decoded = decodeKeys(pendingInput_, since);
  // Only consumed bytes are dropped; an unfinished sequence stays for the next read.
  pendingInput_.erase(0, decoded.consumed);
  for (const KeyMsg& key : decoded.keys) {
    // If a key handler quits, deliver drops the keys after it in the same batch.
    deliver([&] { handlers_->key(key); });
  }
}

void EventLoop::fireDueTimers() {
  while (!quitting_ && !timers_.empty() && timers_.begin()->first <= Clock::now()) {
    // The timer is removed before firing, so a handler that adds a timer does not disturb this
    // loop, which checks the earliest deadline again.
    std::function<void()> fire = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    deliver(fire);
  }
}

void EventLoop::deliver(const std::function<void()>& event) {
  // After quit, no handler runs and no frame is drawn.
  if (quitting_) {
    return;
  }
  event();
  render();
}

void EventLoop::deliverSize() {
  WindowSizeMsg size = kFallbackSize;
  // A missing size, or one with a zero side, falls back to 80×24.
  if (auto reported = platform::terminalSize(outputFd_);
      reported && reported->first > 0 && reported->second > 0) {
    size = {reported->first, reported->second};
  }
  height_ = size.height;
  deliver([&] { handlers_->resize(size); });
}

void EventLoop::render() {
  Frame next = screenLines(handlers_->view(), height_);
  // A full redraw happens on the first frame of a run and after each resize.
  std::string bytes = redrawAll_ ? fullFrame(next) : diffFrame(shown_, next);
  redrawAll_ = false;
  if (!bytes.empty()) {
    platform::writeAll(outputFd_, bytes);
  }
  shown_ = std::move(next);
}

void EventLoop::spawn(std::function<std::function<void()>()> work) {
  // The thread holds its own pointer to the mailbox, so posting still works after the loop is
  // gone.
  std::thread([mailbox = mailbox_, work = std::move(work)] {
    std::function<void()> event;
    try {
      event = work();
    } catch (...) {
      // The exception is carried to the loop thread and thrown again there when the event is
      // delivered, leaving run with it.
      event = [error = std::current_exception()] { std::rethrow_exception(error); };
    }
    if (event) {
      mailbox->post(std::move(event));
    }
  }).detach();
}

void EventLoop::after(std::chrono::milliseconds delay, std::function<void()> fire) {
  timers_.emplace(Clock::now() + delay, std::move(fire));
}

void EventLoop::quit() {
  quitting_ = true;
}

}  // namespace tui
