#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli/internal/cmd/screenshot.h"

namespace fs = std::filesystem;

namespace {

TEST(CaptureMode, FullWinsOverWindowAndAreaIsTheDefault) {
  EXPECT_EQ(cmd::captureMode(false, false), cmd::CaptureMode::Area);
  EXPECT_EQ(cmd::captureMode(true, false), cmd::CaptureMode::Full);
  EXPECT_EQ(cmd::captureMode(false, true), cmd::CaptureMode::Window);
  EXPECT_EQ(cmd::captureMode(true, true), cmd::CaptureMode::Full);
}

TEST(ScreenshotFileName, ZeroPaddedLocalDateAndTime) {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 23;
  t.tm_sec = 5;
  EXPECT_EQ(cmd::screenshotFileName(t), "task-screenshot-20250301-142305.png");
  t.tm_hour = 0;
  t.tm_min = 0;
  t.tm_sec = 0;
  EXPECT_EQ(cmd::screenshotFileName(t), "task-screenshot-20250301-000000.png");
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
    EXPECT_EQ(cmd::portalFilePath(c.output), c.path) << c.output;
  }
}

class PortalFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/task-portal-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    folder_ = (fs::path(root_) / "Screenshots").string();
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string write(const std::string& name, const std::string& content) {
    std::string path = (fs::path(folder_) / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string root_;
  std::string folder_;
};

TEST_F(PortalFolderTest, PicksTheGreatestNewPNGName) {
  write("zz-already-there.png", "old");
  cmd::FolderSnapshot before = cmd::snapshotFolder(folder_);
  write("b.png", "b");
  write("a.PNG", "a");
  write("z.txt", "not a picture");
  write("y.png.part", "not finished");
  std::string stale = write("x-stale.png", "modified before the start");
  fs::last_write_time(stale, before.start - std::chrono::hours(1));

  auto found = cmd::newScreenshotIn(folder_, before);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(fs::path(*found).filename(), "b.png");
}

TEST_F(PortalFolderTest, UpperCaseSuffixCounts) {
  cmd::FolderSnapshot before = cmd::snapshotFolder(folder_);
  write("Shot.PNG", "a");
  auto found = cmd::newScreenshotIn(folder_, before);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(fs::path(*found).filename(), "Shot.PNG");
}

TEST_F(PortalFolderTest, AMissingFolderCountsAsEmpty) {
  std::string missing = (fs::path(root_) / "nowhere").string();
  cmd::FolderSnapshot before = cmd::snapshotFolder(missing);
  EXPECT_TRUE(before.names.empty());
  EXPECT_EQ(cmd::newScreenshotIn(missing, before), std::nullopt);
}

TEST_F(PortalFolderTest, WaitingCopiesTheNewPictureToTheTarget) {
  cmd::FolderSnapshot before = cmd::snapshotFolder(folder_);
  write("shot.png", "picture bytes");
  std::string target = (fs::path(root_) / "target.png").string();
  auto err = cmd::awaitPortalScreenshot(folder_, before, target,
                                        {.looks = 3, .interval = std::chrono::milliseconds(1)});
  EXPECT_EQ(err, std::nullopt);
  std::ifstream in(target, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "picture bytes");
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "shot.png"));
}

TEST_F(PortalFolderTest, WaitingGivesUpAfterTheLastLook) {
  write("old.png", "old");
  cmd::FolderSnapshot before = cmd::snapshotFolder(folder_);
  std::string target = (fs::path(root_) / "target.png").string();
  auto err = cmd::awaitPortalScreenshot(folder_, before, target,
                                        {.looks = 3, .interval = std::chrono::milliseconds(1)});
  EXPECT_EQ(err, "screenshot timed out — no file was saved");
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
