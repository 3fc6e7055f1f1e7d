#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/platform/executable.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/process.h"
#include "cli/internal/platform/tempdir.h"
#include "cli/internal/platform/tempfile.h"
#include "cli/internal/platform/terminal.h"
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
  EXPECT_EQ(echoed.value, "hello\r\n");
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

// Whether a file's access control list is its own (protected from what its folder passes on).
std::optional<bool> hasProtectedAccessList(const std::string& file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(fs::path(file).wstring().c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool read = GetSecurityDescriptorControl(descriptor, &control, &revision);
  LocalFree(descriptor);
  if (!read) {
    return std::nullopt;
  }
  return (control & SE_DACL_PROTECTED) != 0;
}

// A file moved into place keeps the access list it was created with: the staged release takes
// what the executable's folder passes on (so every account that ran task.exe still can), while
// private files have a list of their own, for the owner only. Wine 8 neither enforces nor keeps
// them: there only the staged file's side is checked.
TEST_F(WindowsPlatform, AStagedReleaseTakesTheFoldersAccessAPrivateFileItsOwn) {
  platform::TempFile staged;
  ASSERT_EQ(staged.create(dir_.path(), "task-update-*", platform::TempAccess::Folder),
            std::nullopt);
  platform::TempFile own;
  ASSERT_EQ(own.create(dir_.path(), "task-update-*"), std::nullopt);
  EXPECT_EQ(staged.close(), std::nullopt);
  EXPECT_EQ(own.close(), std::nullopt);
  EXPECT_EQ(hasProtectedAccessList(staged.path()), false);
  if (hasProtectedAccessList(own.path()) != true) {
    GTEST_SKIP() << "this system does not keep the access list a file is created with (wine 8)";
  }
  ASSERT_EQ(platform::writeFileAtomic(path("config.json"), "{}", 0600), std::nullopt);
  EXPECT_EQ(hasProtectedAccessList(path("config.json")), true);
}

// cmd.exe would read "&", "^" and "%" in a batch file's arguments once more.
TEST_F(WindowsPlatform, BatchFilesAreNeverFoundAsPrograms) {
  const std::string savedPath = std::getenv("PATH");
  ASSERT_EQ(_putenv_s("PATH", dir_.path().c_str()), 0);
  testfiles::writeFile(path("scrot.bat"), "@echo off\r\n");
  testfiles::writeFile(path("grim.cmd"), "@echo off\r\n");
  EXPECT_EQ(platform::findProgram("scrot"), std::nullopt);
  EXPECT_EQ(platform::findProgram("grim"), std::nullopt);
  EXPECT_EQ(platform::findProgram(path("scrot.bat")), std::nullopt);
  testfiles::writeFile(path("scrot.exe"), "");
  EXPECT_EQ(platform::findProgram("scrot"), path("scrot.exe"));
  ASSERT_EQ(_putenv_s("PATH", savedPath.c_str()), 0);
}

// A scanner opens a file just written without letting others move it, for a moment: the
// renames wait for it rather than fail.
TEST_F(WindowsPlatform, ReplacingWaitsForAFileHeldForAMoment) {
  const std::string exe = path("task.exe");
  testfiles::writeFile(exe, "old");
  testfiles::writeFile(path("new"), "new");
  HANDLE scanner = CreateFileW(fs::path(path("new")).wstring().c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  std::thread letGo([scanner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(scanner);
  });
  EXPECT_EQ(platform::replaceExecutable(exe, path("new")), std::nullopt);
  letGo.join();
  EXPECT_EQ(testfiles::readFile(exe), "new");
  EXPECT_EQ(testfiles::readFile(exe + ".old"), "old");
}

// Git Bash's mintty gives programs pipes named by the MSYS runtime.
TEST(WindowsTerminal, PipesOfMintty) {
  for (const auto& [name, expected] :
       {std::pair{L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty7-from-master", true},
        std::pair{L"\\\\.\\pipe\\task-unit-other-pipe", false}}) {
    HANDLE server =
        CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(client), _O_RDWR);
    EXPECT_EQ(platform::isMsysTerminalPipe(fd), expected);
    EXPECT_FALSE(platform::isTerminal(fd));
    _close(fd);
    CloseHandle(server);
  }
}

// One value of the registry is read for the one extension asked about.
TEST(WindowsMediaTypes, TheRegistrysContentTypeOfTheExtension) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".tasktest", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t type[] = L"x-test/registered";
  RegSetValueExW(key, L"Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>(type), sizeof type);
  RegCloseKey(key);
  EXPECT_EQ(mediatype::typeForName("notes.TaskTest"), "x-test/registered");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L".tasktest");
}

}  // namespace
