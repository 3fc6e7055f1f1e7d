/*
 * Tests the text of the progress bar, the transfer line and the time-left field. It also tests
 * when TransferMeter gives a reading to show and what rate it reports. Each drawn line starts with
 * a carriage return so that it writes over the one before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "cli/internal/ui/progress.h"

namespace {

using namespace std::chrono_literals;
using Clock = ui::TransferMeter::Clock;

// Builds the expected 30-cell bar with its first `filled` cells full.
std::string bar(int filled) {
  std::string s;
  for (int i = 0; i < 30; ++i) {
    s += i < filled ? "█" : "░";
  }
  return s;
}

TEST(ProgressLine, DrawsThirtyCellsSizesAndPercent) {
  struct Case {
    int64_t received;
    int64_t total;
    std::string want;
  };
  // The cells are the fraction of 30 rounded down (3/8 gives 11.25, so 11). The percent rounds
  // halves to even (12.5 gives 12, 37.5 gives 38). The sizes are MB with one decimal.
  const Case cases[] = {
      {1048576, 2097152, "\r  " + bar(15) + " 1.0/2.0 MB (50%)"},
      {0, 2097152, "\r  " + bar(0) + " 0.0/2.0 MB (0%)"},
      {2097152, 2097152, "\r  " + bar(30) + " 2.0/2.0 MB (100%)"},
      {1, 8, "\r  " + bar(3) + " 0.0/0.0 MB (12%)"},
      {3, 8, "\r  " + bar(11) + " 0.0/0.0 MB (38%)"},
      {5767168, 10485760, "\r  " + bar(16) + " 5.5/10.0 MB (55%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::progressLine(c.received, c.total), c.want) << c.received << "/" << c.total;
  }
}

TEST(TransferLine, AddsTheRateAndTheTimeLeftInFixedWidths) {
  struct Case {
    int64_t done;
    int64_t total;
    double rate;
    std::string want;
  };
  // In the 1 GB case, 1072693248 bytes left at 104857.6 bytes/s take 10230 s, which prints as
  // 2:50:30. A rate of zero prints --:--.
  const Case cases[] = {
      {1048576, 2097152, 524288,
       "\r  " + bar(15) + " 1.0/2.0 MB (50%)     0.5 MB/s      0:02 left"},
      {0, 2097152, 0, "\r  " + bar(0) + " 0.0/2.0 MB (0%)     0.0 MB/s     --:-- left"},
      {2097152, 2097152, 104857600,
       "\r  " + bar(30) + " 2.0/2.0 MB (100%)   100.0 MB/s      0:00 left"},
      {1048576, 1073741824, 104857.6,
       "\r  " + bar(0) + " 1.0/1024.0 MB (0%)     0.1 MB/s   2:50:30 left"},
      // Unknown size: the count and the rate.
      {5767168, -1, 1048576, "\r  5.5 MB     1.0 MB/s"},
      {0, 0, 0, "\r  0.0 MB     0.0 MB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::transferLine(c.done, c.total, c.rate), c.want) << c.done << "/" << c.total;
  }
}

TEST(TimeLeft, RoundsUpToWholeSecondsAndShowsHoursOnlyWhenThereAreAny) {
  struct Case {
    int64_t left;
    double rate;
    const char* want;
  };
  // At 10 bytes/s, 1 byte takes 0.1 s and rounds up to 0:01. 35990 bytes take 3599 s, shown as
  // 59:59, and 36000 bytes reach the hour form. Bytes left below zero print as 0:00.
  const Case cases[] = {
      {0, 10, "0:00"},      {1, 10, "0:01"},        {600, 10, "1:00"},
      {35990, 10, "59:59"}, {36000, 10, "1:00:00"}, {3600000, 10, "100:00:00"},
      {100, 0, "--:--"},    {-5, 10, "0:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::timeLeft(c.left, c.rate), c.want) << c.left << " at " << c.rate;
  }
}

TEST(TransferMeter, ShowsTheFirstBytesThenAtMostOncePerIntervalAndAlwaysTheEnd) {
  const Clock::time_point t0{};
  ui::TransferMeter meter(t0, 100ms);
  EXPECT_FALSE(meter.sample(0, t0 + 10ms)) << "nothing moved yet";
  auto first = meter.sample(1000, t0 + 20ms);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->done, 1000);
  EXPECT_DOUBLE_EQ(first->bytesPerSecond, 50000);  // 1000 bytes in 20 ms
  // At 60 ms only 40 ms have passed since the reading at 20 ms; at 120 ms the full 100 ms have, so
  // that one is shown.
  EXPECT_FALSE(meter.sample(2000, t0 + 60ms));
  EXPECT_FALSE(meter.sample(3000, t0 + 119ms));
  auto second = meter.sample(4000, t0 + 120ms);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->done, 4000);
  EXPECT_FALSE(meter.sample(4000, t0 + 300ms)) << "nothing moved since the last showing";
  // The final flag shows the reading however soon it comes after the last one.
  auto end = meter.sample(5000, t0 + 301ms, true);
  ASSERT_TRUE(end) << "the end is shown however soon it comes";
  EXPECT_EQ(end->done, 5000);
  EXPECT_FALSE(meter.sample(5000, t0 + 302ms, true)) << "and only once";
}

TEST(TransferMeter, TheRateFollowsTheLastFewSeconds) {
  const Clock::time_point t0{};
  ui::TransferMeter meter(t0, 100ms);
  // Ten seconds at 1000 bytes a second, shown every second.
  for (int s = 1; s <= 10; ++s) {
    auto r = meter.sample(1000 * s, t0 + std::chrono::seconds(s));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->bytesPerSecond, 1000) << s;
  }
  // Then 4000 bytes a second: once the window has passed, the rate is the new one alone.
  std::optional<ui::TransferMeter::Reading> r;
  for (int s = 1; s <= 4; ++s) {
    // By the fourth second at 4000 bytes a second the rate is exactly 4000, so no sample from the
    // slower stretch is still counted.
    r = meter.sample(10000 + 4000 * s, t0 + std::chrono::seconds(10 + s));
    ASSERT_TRUE(r);
  }
  EXPECT_DOUBLE_EQ(r->bytesPerSecond, 4000);
}

}  // namespace
