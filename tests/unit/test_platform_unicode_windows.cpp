#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/tempdir.h"
#include "cli/internal/platform/tempfile.h"
#include "cli/internal/platform/win32.h"
#include "tests/support/files.h"

// Text that reaches the program from Windows in UTF-16 (paths, the command line, the
// environment) arrives as UTF-8, whatever the process's ANSI code page is.
namespace {

// Sets a variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buf[32768];
    DWORD length = GetEnvironmentVariableW(name, buf, 32768);
    if (length > 0 && length < 32768) {
      old_ = std::wstring(buf, length);
    }
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(WindowsUnicode, PathsAreTheWideFormOfTheirUTF8) {
  EXPECT_EQ(platform::pathFromUtf8("José\\田中\\😀.txt").native(),
            L"Jos\u00e9\\\u7530\u4e2d\\\U0001F600.txt");
  EXPECT_EQ(platform::utf8FromPath(std::filesystem::path(L"M\u00fcller\\\u0418\u0432\u0430\u043d")),
            "Müller\\Иван");
  // Bytes that are not UTF-8 are replaced, not thrown at.
  EXPECT_EQ(platform::pathFromUtf8("a\xff.txt").native(), L"a\ufffd.txt");
}

TEST(WindowsUnicode, ArgumentsComeFromTheWideCommandLine) {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::string> args;
  } cases[] = {
      {L"task.exe add \"Caf\u00e9 \u2615\" \u65e5\u672c", {"add", "Café ☕", "日本"}},
      {L"\"C:\\Program Files\\task.exe\" attach 1 \"r\u00e9sum\u00e9 \U0001F600.pdf\"",
       {"attach", "1", "résumé 😀.pdf"}},
      {L"task \"say \\\"hi\\\"\" C:\\dir\\ \"a\\\\\"", {"say \"hi\"", "C:\\dir\\", "a\\"}},
      {L"task.exe", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::win32::argumentsOf(c.commandLine), c.args)
        << platform::win32::narrow(c.commandLine);
  }
}

TEST(WindowsUnicode, VariablesAreReadInTheirWideForm) {
  const std::wstring longValue(300, L'\u00e9');
  ScopedVariable set(L"TASK_UNIT_VARIABLE", L"M\u00fcller \u7530\u4e2d \U0001F600");
  ScopedVariable empty(L"TASK_UNIT_EMPTY", L"");
  ScopedVariable unset(L"TASK_UNIT_UNSET", nullptr);
  ScopedVariable lengthy(L"TASK_UNIT_LONG", longValue.c_str());
  EXPECT_EQ(platform::environmentVariable("TASK_UNIT_VARIABLE"), "Müller 田中 😀");
  EXPECT_EQ(platform::environmentVariable("TASK_UNIT_EMPTY"), "");
  EXPECT_EQ(platform::environmentVariable("TASK_UNIT_UNSET"), std::nullopt);
  EXPECT_EQ(platform::environmentVariable("TASK_UNIT_LONG"), platform::win32::narrow(longValue));
}

TEST(WindowsUnicode, HomeFallsBackToTheProfileFolderWithoutTheVariable) {
  std::string why;
  const std::optional<std::string> withVariable = platform::homeDir(&why);
  ASSERT_TRUE(withVariable.has_value()) << why;
  ScopedVariable unset(L"USERPROFILE", nullptr);
  EXPECT_EQ(platform::homeDir(&why), withVariable);
}

// The system refuses a temporary folder longer than MAX_PATH on some versions; names must
// then not be joined to an empty folder (the drive's root).
TEST(WindowsUnicode, ALongTemporaryFolderIsKept) {
  platform::TempDir base("task-unit-");
  ASSERT_FALSE(base.openError());
  std::string dir = base.path();
  while (dir.size() <= MAX_PATH + 20) {
    dir += "\\ñandú-" + std::string(40, 'x');
  }
  ASSERT_EQ(platform::makeDirs(dir, 0700), std::nullopt);
  ScopedVariable tmp(L"TMP", platform::win32::widen(dir).c_str());
  EXPECT_EQ(platform::tempDir(), dir);
  platform::TempFile file;
  ASSERT_EQ(file.create(platform::tempDir(), "task-*.txt"), std::nullopt);
  EXPECT_EQ(file.write("abc", 3), std::nullopt);
  EXPECT_EQ(file.close(), std::nullopt);
  EXPECT_EQ(platform::utf8FromPath(platform::pathFromUtf8(file.path()).parent_path()), dir);
  EXPECT_EQ(testfiles::readFile(file.path()), "abc");
}

// Folders and files named outside ASCII are made where their names say.
TEST(WindowsUnicode, FilesNamedOutsideASCIIAreWhereTheirNamesSay) {
  platform::TempDir base("task-unit-");
  ASSERT_FALSE(base.openError());
  const std::string folder = base.path() + "\\José Müller\\.config";
  ASSERT_EQ(platform::makeDirs(folder, 0700), std::nullopt);
  ASSERT_EQ(platform::writeFileAtomic(folder + "\\日本 😀.json", "{}", 0600), std::nullopt);
  EXPECT_EQ(testfiles::namesIn(base.path()), std::vector<std::string>{"José Müller"});
  EXPECT_EQ(testfiles::namesIn(folder), std::vector<std::string>{"日本 😀.json"});
}

}  // namespace
