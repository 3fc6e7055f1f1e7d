// The file work of a self-update: temporary files, the checksum read back from disk, and
// replacing the executable.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/internal/cmd/release/checksum.h"
#include "cli/internal/platform/executable.h"
#include "cli/internal/platform/tempfile.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

std::string makeScratch(const std::string& parent) {
  // mkdtemp replaces the X's in place in the string's buffer.
  std::string pattern = parent + "/task-exe-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    // An empty result means failure, which each caller asserts against.
    return "";
  }
  return pattern;
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Keeps only the permission bits, so the checks can compare with 0600 or 0755.
  return st.st_mode & 0777;
}

class ExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratch(fs::temp_directory_path().string());
    ASSERT_FALSE(dir_.empty());
    exe_ = dir_ + "/task";
    testfiles::writeFile(exe_, "old executable");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
  std::string exe_;
};

TEST_F(ExecutableTest, MovesTheNewFileInAndKeepsThePreviousOneAsOld) {
  testfiles::writeFile(exe_ + ".old", "an older executable");
  testfiles::writeFile(dir_ + "/new", "new executable");
  // A false result means success. The current file becomes task.old, replacing the older one, and
  // the new file is renamed into place, so "new" is gone and only two names are left.
  EXPECT_FALSE(platform::replaceExecutable(exe_, dir_ + "/new"));
  EXPECT_EQ(testfiles::readFile(exe_), "new executable");
  EXPECT_EQ(testfiles::readFile(exe_ + ".old"), "old executable");
  EXPECT_EQ(testfiles::namesIn(dir_), (std::vector<std::string>{"task", "task.old"}));
}

TEST_F(ExecutableTest, PutsThePreviousExecutableBackWhenTheNewOneCannotMoveIn) {
  // Failing to move the missing file in leaves the moved-aside executable put back, so no task.old
  // remains.
  auto failure = platform::replaceExecutable(exe_, dir_ + "/missing");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, platform::ReplaceStep::MoveIn);
  EXPECT_NE(failure->cause.find("No such file or directory"), std::string::npos) << failure->cause;
  EXPECT_EQ(testfiles::readFile(exe_), "old executable");
  EXPECT_EQ(testfiles::namesIn(dir_), (std::vector<std::string>{"task"}));
}

TEST_F(ExecutableTest, LeavesEverythingWhenTheExecutableCannotBeMovedAside) {
  testfiles::writeFile(dir_ + "/new", "new executable");
  // The executable to replace does not exist, so the first step fails and the new file stays where
  // it was.
  auto failure = platform::replaceExecutable(dir_ + "/gone", dir_ + "/new");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, platform::ReplaceStep::MoveAside);
  EXPECT_EQ(testfiles::readFile(dir_ + "/new"), "new executable");
  EXPECT_EQ(testfiles::readFile(exe_), "old executable");
}

// Only renames: a file on another file system cannot be moved in, and the previous executable
// is put back (the self-update copies the new file beside the executable first).
TEST_F(ExecutableTest, AFileOnAnotherFileSystemIsRefusedAndTheExecutableRestored) {
  struct stat shm {
  }, here{};
  // Runs only when /dev/shm is on a different device from the scratch directory, since only then
  // does a rename fail with a cross-device error.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system other than " << dir_;
  }
  std::string other = makeScratch("/dev/shm");
  ASSERT_FALSE(other.empty());
  testfiles::writeFile(other + "/new", "new executable");
  auto failure = platform::replaceExecutable(exe_, other + "/new");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, platform::ReplaceStep::MoveIn);
  EXPECT_NE(failure->cause.find("Invalid cross-device link"), std::string::npos) << failure->cause;
  EXPECT_EQ(testfiles::readFile(exe_), "old executable");
  EXPECT_EQ(testfiles::namesIn(dir_), std::vector<std::string>{"task"});
  // The source on the other file system is left in place.
  EXPECT_EQ(testfiles::readFile(other + "/new"), "new executable");
  fs::remove_all(other);
}

TEST_F(ExecutableTest, TempFileIsPrivateUniqueAndGoneUnlessReleased) {
  std::string kept;
  {
    // Both use the same pattern, and each gets a different name in place of the "*".
    platform::TempFile a, b;
    ASSERT_FALSE(a.create(dir_, "task-update-*"));
    ASSERT_FALSE(b.create(dir_, "task-update-*"));
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(fs::path(a.path()).parent_path(), fs::path(dir_));
    EXPECT_TRUE(fs::path(a.path()).filename().string().starts_with("task-update-"));
    // A new temp file is readable and writable only by its owner.
    EXPECT_EQ(modeOf(a.path()), 0600u);
    ASSERT_FALSE(a.write("abc", 3));
    ASSERT_FALSE(a.close());
    EXPECT_EQ(testfiles::readFile(a.path()), "abc");
    ASSERT_FALSE(a.setMode(0755));
    EXPECT_EQ(modeOf(a.path()), 0755u);
    kept = a.path();
    // Released, so a stays on disk after the scope ends, while b is removed; the directory then
    // holds only "task" and the kept file.
    a.release();
  }
  EXPECT_EQ(testfiles::namesIn(dir_),
            (std::vector<std::string>{"task", fs::path(kept).filename().string()}));
}

TEST_F(ExecutableTest, TempFileReportsADirectoryItCannotUse) {
  platform::TempFile file;
  // The error names the path it tried, under the missing directory, and no file counts as created.
  auto err = file.create(dir_ + "/missing", "task-update-*");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find(dir_ + "/missing/task-update-"), std::string::npos) << *err;
  EXPECT_FALSE(file.created());
}

TEST_F(ExecutableTest, FileDigestIsLowerCaseHexOfTheContent) {
  testfiles::writeFile(dir_ + "/abc", "abc");
  auto digest = cmd::release::fileSHA256(dir_ + "/abc");
  EXPECT_FALSE(digest.error);
  // The well-known SHA-256 digest of "abc", in lower-case hex.
  EXPECT_EQ(digest.value, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto missing = cmd::release::fileSHA256(dir_ + "/missing");
  ASSERT_TRUE(missing.error);
  // A failure carries the system's error text.
  EXPECT_NE(missing.error->find("No such file or directory"), std::string::npos);
}

}  // namespace
