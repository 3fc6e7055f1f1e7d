#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// Lines that show bytes moving on a terminal, redrawn in place: the self-update's download
// and the transfers of attachments. Pure: the caller says what time it is.
namespace ui {

// The progress line for `received` of `total` bytes (total > 0): a carriage return, two
// blanks, a bar of 30 cells, the sizes in MB and the percentage.
std::string progressLine(int64_t received, int64_t total);

// A transfer's line: the progress line followed by the rate and the time left, or, when the
// total is unknown (total <= 0), the MB so far and the rate. The rate and the time left keep
// a fixed width, so that a redraw covers the line it replaces.
std::string transferLine(int64_t done, int64_t total, double bytesPerSecond);

// The time left as "m:ss" or "h:mm:ss"; "--:--" when the rate is unknown (0).
std::string timeLeft(int64_t bytesLeft, double bytesPerSecond);

// Decides when a transfer's progress is worth showing again, and how fast it goes: the rate
// is measured over the last few seconds, so that it follows a connection that speeds up or
// slows down.
class TransferMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // `interval`: the least time between two showings.
  TransferMeter(Clock::time_point start, Clock::duration interval);

  struct Reading {
    int64_t done = 0;
    double bytesPerSecond = 0;  // 0 until some time has passed
  };
  // `done` bytes have moved by `now`: a reading when it is to be shown, that is at the first
  // sample that moved any byte, then once `interval` has passed since the last showing, and
  // always when `last` (the end of the transfer, shown once). Nothing moved since the last
  // showing gives nothing.
  std::optional<Reading> sample(int64_t done, Clock::time_point now, bool last = false);

 private:
  struct Point {
    Clock::time_point at;
    int64_t done;
  };
  double rate(const Point& now) const;

  Clock::duration interval_;
  std::optional<Clock::time_point> shownAt_;
  int64_t shownDone_ = 0;
  std::deque<Point> window_;  // showings of the last few seconds, and the start
};

}  // namespace ui
