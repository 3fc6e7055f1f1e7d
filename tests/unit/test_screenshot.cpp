/*
 * Tests the platform-neutral helpers of the screenshot command: choosing the capture mode from the
 * full and window flags, naming the saved file from a broken-down local time, and pulling a file
 * path out of the text the desktop screenshot portal prints.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "cli/internal/cmd/screenshot/capture.h"

namespace {

TEST(CaptureMode, FullWinsOverWindowAndAreaIsTheDefault) {
  EXPECT_EQ(cmd::screenshot::captureMode(false, false), cmd::screenshot::CaptureMode::Area);
  EXPECT_EQ(cmd::screenshot::captureMode(true, false), cmd::screenshot::CaptureMode::Full);
  EXPECT_EQ(cmd::screenshot::captureMode(false, true), cmd::screenshot::CaptureMode::Window);
  // When both flags are set, Full wins.
  EXPECT_EQ(cmd::screenshot::captureMode(true, true), cmd::screenshot::CaptureMode::Full);
}

// tm_year counts from 1900 and tm_mon from 0, so 2 is the third month. Every field is zero-padded
// to two digits, which midnight shows as six zeros.
TEST(ScreenshotFileName, ZeroPaddedLocalDateAndTime) {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 23;
  t.tm_sec = 5;
  EXPECT_EQ(cmd::screenshot::screenshotFileName(t), "task-screenshot-20250301-142305.png");
  t.tm_hour = 0;
  t.tm_min = 0;
  t.tm_sec = 0;
  EXPECT_EQ(cmd::screenshot::screenshotFileName(t), "task-screenshot-20250301-000000.png");
}

TEST(PortalFilePath, TakesTheFirstFileURIUpToItsEnd) {
  const struct {
    const char* output;
    std::optional<std::string> path;
  } cases[] = {
      {"(<{'uri': <'file:///home/a/Pictures/Screenshot.png'>}>,)\n",
       "/home/a/Pictures/Screenshot.png"},
      {"uri \"file:///tmp/a%20b.png\" rest", "/tmp/a%20b.png"},
      {"(file:///tmp/x.png)", "/tmp/x.png"},
      {"file:///tmp/y.png\nfile:///tmp/z.png", "/tmp/y.png"},
      {"file:///tmp/to-the-end.png", "/tmp/to-the-end.png"},
      {"(objectpath '/org/freedesktop/portal/desktop/request/1_42/t',)\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::screenshot::portalFilePath(c.output), c.path) << c.output;
  }
}

}  // namespace
