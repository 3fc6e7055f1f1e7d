#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/platform/executable.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/process.h"
#include "cli/internal/platform/tempdir.h"
#include "cli/internal/platform/tempfile.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

class WindowsPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.openError()) << *dir_.openError(); }
  std::string path(const std::string& name) const { return dir_.path() + "\\" + name; }
  platform::TempDir dir_{"task-unit-"};
};

TEST_F(WindowsPlatform, ProgramsAreFoundThroughPathAndPathext) {
  auto cmd = platform::findProgram("cmd");
  ASSERT_TRUE(cmd.has_value());
  EXPECT_TRUE(lower(*cmd).ends_with("\\cmd.exe")) << *cmd;
  EXPECT_EQ(platform::findProgram("cmd.exe").has_value(), true);
  EXPECT_EQ(platform::findProgram("no-such-program-here"), std::nullopt);
  testfiles::writeFile(path("tool.exe"), "");
  EXPECT_EQ(platform::findProgram(path("tool")), path("tool.exe"));
}

TEST_F(WindowsPlatform, ProgramsReportOutputAndExitStatus) {
  auto echoed =
      platform::runProgram({.argv = {"cmd", "/c", "echo hello"}, .out = platform::Output::Capture});
  EXPECT_EQ(echoed.error, std::nullopt);
  EXPECT_EQ(echoed.output, "hello\r\n");
  auto failed = platform::runProgram({.argv = {"cmd", "/c", "exit 300"}});
  EXPECT_EQ(failed.error, "exit status 300");
  auto missing = platform::runProgram({.argv = {"no-such-program-here"}});
  EXPECT_EQ(missing.error, "exec: \"no-such-program-here\": executable file not found in %PATH%");
}

TEST_F(WindowsPlatform, TheRunningExecutableIsReplacedByRenames) {
  const std::string exe = path("task.exe");
  testfiles::writeFile(exe, "old");
  testfiles::writeFile(path("new"), "new");
  // A file open without delete sharing stands for the running program: it cannot be
  // overwritten, but it can be renamed.
  HANDLE running =
      CreateFileW(fs::path(exe).wstring().c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  EXPECT_EQ(platform::replaceExecutable(exe, path("new")), std::nullopt);
  CloseHandle(running);
  EXPECT_EQ(testfiles::readFile(exe), "new");
  EXPECT_EQ(testfiles::readFile(exe + ".old"), "old");
  EXPECT_FALSE(fs::exists(path("new")));

  // The next update removes the ".old" file first; a new file that is missing leaves the
  // executable where it was.
  auto failure = platform::replaceExecutable(exe, path("missing"));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->step, platform::ReplaceStep::MoveIn);
  EXPECT_EQ(testfiles::readFile(exe), "new");
}

TEST_F(WindowsPlatform, FilesAreWrittenWholeAndReadBack) {
  const std::string file = path("dir\\sub\\config.json");
  ASSERT_EQ(platform::makeDirs(path("dir\\sub"), 0700), std::nullopt);
  ASSERT_EQ(platform::writeFileAtomic(file, "{\n}", 0600), std::nullopt);
  ASSERT_EQ(platform::writeFileAtomic(file, "{}", 0600), std::nullopt);
  EXPECT_EQ(platform::readFile(file), "{}");
  EXPECT_EQ(testfiles::namesIn(path("dir\\sub")), std::vector<std::string>{"config.json"});

  platform::InputFile directory(path("dir"));
  ASSERT_FALSE(directory.openError());
  platform::FileInfo info;
  ASSERT_EQ(directory.stat(&info), std::nullopt);
  EXPECT_TRUE(info.isDirectory);
}

TEST_F(WindowsPlatform, HomeIsTheUserProfile) {
  std::string why;
  auto home = platform::homeDir(&why);
  ASSERT_TRUE(home.has_value()) << why;
  EXPECT_EQ(*home, std::getenv("USERPROFILE"));
}

TEST_F(WindowsPlatform, TemporaryFilesLiveInTheSystemsTemporaryDirectory) {
  EXPECT_TRUE(fs::is_directory(platform::tempDir())) << platform::tempDir();
  platform::TempFile file;
  ASSERT_EQ(file.create(dir_.path(), "task-update-*.exe"), std::nullopt);
  EXPECT_TRUE(file.path().starts_with(path("task-update-")));
  EXPECT_TRUE(file.path().ends_with(".exe"));
  EXPECT_EQ(file.write("abc", 3), std::nullopt);
  EXPECT_EQ(file.close(), std::nullopt);
  EXPECT_EQ(file.setMode(0755), std::nullopt);
  EXPECT_EQ(testfiles::readFile(file.path()), "abc");
}

TEST(WindowsMediaTypes, TheBuiltInTableIsThereWhateverTheRegistrySays) {
  EXPECT_EQ(mediatype::typeForName("shot.PNG"), "image/png");
  EXPECT_EQ(mediatype::typeForName("notes"), "application/octet-stream");
}

}  // namespace
