/*
 * Tests program lookup and running on POSIX against small shell scripts written into a scratch
 * directory, which is the whole PATH for each test. SetUp must run before script(), since scripts
 * land in dir_. TearDown puts the old PATH back and deletes the directory with everything in it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/internal/platform/process.h"

namespace fs = std::filesystem;

namespace {

// Programs are looked up on a PATH holding only a scratch directory of small scripts.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the name of the directory it made.
    char tmpl[] = "/tmp/task-process-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // With no PATH at first, oldPath_ stays empty and TearDown sets PATH to empty text.
    if (const char* old = getenv("PATH")) {
      oldPath_ = old;
    }
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // The default 0755 makes the script executable; 0644 gives a file that findProgram has to pass
  // over.
  void script(const std::string& name, const std::string& body, unsigned mode = 0755) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, before chmod runs.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
  }

  std::string dir_;
  std::string oldPath_;
};

TEST_F(ProcessTest, FindsOnlyExecutableFilesOnThePath) {
  script("tool", "exit 0\n");
  script("plain", "exit 0\n", 0644);
  fs::create_directory(dir_ + "/folder");
  EXPECT_EQ(platform::findProgram("tool"), dir_ + "/tool");
  EXPECT_EQ(platform::findProgram("plain"), std::nullopt);
  EXPECT_EQ(platform::findProgram("folder"), std::nullopt);
  EXPECT_EQ(platform::findProgram("missing"), std::nullopt);
}

TEST_F(ProcessTest, PassesArgumentsUnchangedAndCapturesOutput) {
  script("echoargs", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
  // The empty argument, the spaces, "$HOME" and the quote with ";" each come back as one literal
  // argument, so no shell reads them again.
  auto result =
      platform::runProgram({.argv = {"echoargs", "", "two words", "$HOME", "'quoted'; exit 3"},
                            .out = platform::Output::Capture});
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(result.value, "[][two words][$HOME]['quoted'; exit 3]");
}

TEST_F(ProcessTest, StandardInputIsEmpty) {
  // With empty input the loop ends at once and only "done" is printed.
  script("readsall", "while read -r line; do printf '%s' \"$line\"; done; printf done\n");
  auto result = platform::runProgram({.argv = {"readsall"}, .out = platform::Output::Capture});
  EXPECT_EQ(result.value, "done");
}

TEST_F(ProcessTest, ReportsHowTheProgramEnded) {
  script("fails", "exit 3\n");
  // $$ is the shell running the script, so the script kills itself.
  script("killed", "kill -9 $$\n");
  EXPECT_EQ(platform::runProgram({.argv = {"fails"}}).error, "exit status 3");
  EXPECT_EQ(platform::runProgram({.argv = {"killed"}}).error, "signal: Killed");
  EXPECT_EQ(platform::runProgram({.argv = {"nowhere"}}).error,
            "exec: \"nowhere\": executable file not found in $PATH");
}

}  // namespace
