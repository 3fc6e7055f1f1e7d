/*
 * Formats terminal progress lines and paces how often they are redrawn. progressLine builds the
 * bar and sizes, timeLeft the remaining time, and transferLine joins them with a rate.
 * TransferMeter::sample decides whether a byte count at a given time yields a reading. rate
 * measures speed from the oldest point kept in a sliding window to the new point. The caller
 * supplies every time, so the meter holds only its last showing and its window of points.
 */
#include "cli/internal/ui/progress.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace ui {

namespace {

constexpr int kBarCells = 30;
// One MB here is 2^20 bytes.
constexpr double kBytesPerMB = 1048576;
// How far back the rate looks.
constexpr std::chrono::seconds kRateWindow{3};

double seconds(TransferMeter::Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

std::string progressLine(int64_t received, int64_t total) {
  const double percent = static_cast<double>(received) / static_cast<double>(total) * 100;
  // Example: 512 MB of 1024 MB is 50%, and floor(0.5 * 30) gives 15 filled cells; the clamp keeps
  // a received count above total from drawing more than 30 cells.
  const int filled =
      std::clamp(static_cast<int>(std::floor(percent / 100 * kBarCells)), 0, kBarCells);
  std::string bar;
  for (int cell = 0; cell < kBarCells; ++cell) {
    bar += cell < filled ? "█" : "░";
  }
  return fmt::format("\r  {} {:.1f}/{:.1f} MB ({:.0f}%)", bar, received / kBytesPerMB,
                     total / kBytesPerMB, percent);
}

std::string timeLeft(int64_t bytesLeft, double bytesPerSecond) {
  if (bytesPerSecond <= 0) {
    return "--:--";
  }
  // Seconds are rounded up, so 1 byte left at 1000 B/s shows 0:01 rather than 0:00; a negative
  // count of bytes left counts as 0.
  const auto left =
      static_cast<int64_t>(std::ceil(std::max<double>(0, bytesLeft) / bytesPerSecond));
  if (left >= 3600) {
    // Example: 3725 seconds gives 1:02:05.
    return fmt::format("{}:{:02}:{:02}", left / 3600, left / 60 % 60, left % 60);
  }
  return fmt::format("{}:{:02}", left / 60, left % 60);
}

std::string transferLine(int64_t done, int64_t total, double bytesPerSecond) {
  const std::string rate = fmt::format("{:.1f} MB/s", bytesPerSecond / kBytesPerMB);
  // Without a known total there is no percentage or time left, only the bytes so far and the rate.
  if (total <= 0) {
    return fmt::format("\r  {:.1f} MB  {:>11}", done / kBytesPerMB, rate);
  }
  return fmt::format("{}  {:>11}  {:>8} left", progressLine(done, total), rate,
                     timeLeft(total - done, bytesPerSecond));
}

TransferMeter::TransferMeter(Clock::time_point start, Clock::duration interval)
    : interval_(interval), window_{{start, 0}} {}

std::optional<TransferMeter::Reading> TransferMeter::sample(int64_t done, Clock::time_point now,
                                                            bool last) {
  // This also catches a count equal to the last one shown, so a final sample that moved nothing
  // since then returns nothing even when last is set.
  if (done <= shownDone_) {
    return std::nullopt;
  }
  // shownAt_ is unset before the first showing, so the first sample that moved bytes is shown at
  // once.
  if (shownAt_ && !last && now - *shownAt_ < interval_) {
    return std::nullopt;
  }
  Point point{now, done};
  // The rate is taken before the new point joins the window, from the window's front to this
  // point.
  Reading reading{done, rate(point)};
  shownAt_ = now;
  shownDone_ = done;
  window_.push_back(point);
  // The front point is dropped only while the next one is at least 3 seconds old, so the front
  // stays the newest point at or before the edge. Example: points at 0s, 2s, 4s and 5s with now at
  // 5s: 2s <= 2s drops 0s, then 4s > 2s stops.
  while (window_.size() > 1 && window_[1].at <= now - kRateWindow) {
    window_.pop_front();
  }
  return reading;
}

double TransferMeter::rate(const Point& now) const {
  const Point& from = window_.front();
  const double elapsed = seconds(now.at - from.at);
  // The rate is zero when no time has passed since the front point, for example a sample at the
  // start instant.
  return elapsed > 0 ? static_cast<double>(now.done - from.done) / elapsed : 0;
}

}  // namespace ui
