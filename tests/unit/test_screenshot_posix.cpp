/*
 * Exercises the fallback used when the screenshot portal saves the picture into a folder itself.
 * snapshotFolder records the names already present and a start time. newScreenshotIn later picks a
 * PNG that is absent from that snapshot and not modified before the start. awaitPortalScreenshot
 * repeats that search a bounded number of times and copies the result to the target. Each test
 * runs in its own temporary root holding a Screenshots folder, and the root is removed afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cli/internal/cmd/screenshot/capture.h"

namespace fs = std::filesystem;

// Where the desktop's screenshot portal leaves its picture, and how it is found: a file newer
// than the moment the capture began, by the file system's own time stamps.
namespace {

class PortalFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps repeated or concurrent runs from sharing a directory. create_directory
    // returns false if the name already exists, which stops the test here.
    root_ =
        (fs::temp_directory_path() / ("task-portal-test-" + std::to_string(std::random_device()())))
            .string();
    ASSERT_TRUE(fs::create_directory(root_)) << root_;
    folder_ = (fs::path(root_) / "Screenshots").string();
    fs::create_directory(folder_);
  }
  // remove_all also deletes the copied target, which lives in the root beside the folder.
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream is flushed and closed at the end of the statement, before the path is
  // returned. Binary mode keeps the bytes exact, and the returned path lets a test backdate the
  // file.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (fs::path(folder_) / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string root_;
  std::string folder_;
};

// zz-already-there.png is in the snapshot, so it is excluded even though its name sorts last. The
// .txt and .part files fail the suffix test, and x-stale.png is backdated an hour before the
// start. Of b.png and a.PNG, the greater name wins.
TEST_F(PortalFolderTest, PicksTheGreatestNewPNGName) {
  write("zz-already-there.png", "old");
  cmd::screenshot::FolderSnapshot before = cmd::screenshot::snapshotFolder(folder_);
  write("b.png", "b");
  write("a.PNG", "a");
  write("z.txt", "not a picture");
  write("y.png.part", "not finished");
  std::string stale = write("x-stale.png", "modified before the start");
  fs::last_write_time(stale, before.start - std::chrono::hours(1));

  auto found = cmd::screenshot::newScreenshotIn(folder_, before);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(fs::path(*found).filename(), "b.png");
}

TEST_F(PortalFolderTest, UpperCaseSuffixCounts) {
  cmd::screenshot::FolderSnapshot before = cmd::screenshot::snapshotFolder(folder_);
  write("Shot.PNG", "a");
  auto found = cmd::screenshot::newScreenshotIn(folder_, before);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(fs::path(*found).filename(), "Shot.PNG");
}

// A folder that does not exist gives an empty snapshot and no result rather than an error.
TEST_F(PortalFolderTest, AMissingFolderCountsAsEmpty) {
  std::string missing = (fs::path(root_) / "nowhere").string();
  cmd::screenshot::FolderSnapshot before = cmd::screenshot::snapshotFolder(missing);
  EXPECT_TRUE(before.names.empty());
  EXPECT_EQ(cmd::screenshot::newScreenshotIn(missing, before), std::nullopt);
}

TEST_F(PortalFolderTest, WaitingCopiesTheNewPictureToTheTarget) {
  cmd::screenshot::FolderSnapshot before = cmd::screenshot::snapshotFolder(folder_);
  write("shot.png", "picture bytes");
  std::string target = (fs::path(root_) / "target.png").string();
  // Three looks one millisecond apart keep the test fast.
  auto err = cmd::screenshot::awaitPortalScreenshot(
      folder_, before, target, {.looks = 3, .interval = std::chrono::milliseconds(1)});
  EXPECT_EQ(err, std::nullopt);
  std::ifstream in(target, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "picture bytes");
  // The picture is copied, not moved, so the portal's file stays in place.
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "shot.png"));
}

// old.png is in the snapshot, so no look ever finds a new picture. After the last look the timeout
// message comes back and no target is written.
TEST_F(PortalFolderTest, WaitingGivesUpAfterTheLastLook) {
  write("old.png", "old");
  cmd::screenshot::FolderSnapshot before = cmd::screenshot::snapshotFolder(folder_);
  std::string target = (fs::path(root_) / "target.png").string();
  auto err = cmd::screenshot::awaitPortalScreenshot(
      folder_, before, target, {.looks = 3, .interval = std::chrono::milliseconds(1)});
  EXPECT_EQ(err, "screenshot timed out — no file was saved");
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
