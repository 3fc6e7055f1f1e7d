#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devserver/releases.h"
#include "tests/e2e/support/fixture.h"
#include "tests/support/files.h"

// What only the Windows build does, checked by driving task.exe under wine (scripts/
// test-windows sets TASK_WINDOWS_EXE); skipped everywhere else.
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The version the stand-in release (tests/windows/release_stub.cpp) reports.
constexpr const char* kStubVersion = "9999.0.0";

std::string windowsExecutable() {
  const char* exe = std::getenv("TASK_WINDOWS_EXE");
  return exe != nullptr ? exe : "";
}

// What a directory holds besides the folders wine itself keeps there ("wine-*").
std::vector<std::string> namesOfOurOwn(const std::string& dir) {
  std::vector<std::string> names;
  for (std::string& name : testfiles::namesIn(dir)) {
    if (!name.starts_with("wine-")) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

class WindowsTest : public e2e::Test {
 protected:
  void SetUp() override {
    if (windowsExecutable().empty()) {
      GTEST_SKIP() << "TASK_WINDOWS_EXE names no Windows build";
    }
    e2e::Test::SetUp();
  }
};

// The running task.exe cannot be overwritten, only renamed: the update moves it to
// task.exe.old, moves the download in, and the next start runs the new file.
TEST_F(WindowsTest, UpdateReplacesTheRunningExecutableByRenames) {
  const fs::path bin = fs::path(home()).parent_path() / "bin";
  fs::create_directory(bin);
  const std::string exe = (bin / "task.exe").string();
  fs::copy_file(windowsExecutable(), exe);
  const std::string stub =
      (fs::path(windowsExecutable()).parent_path() / "tests" / "release_stub.exe").string();
  auto release = devserver::publishRelease(server().options(), kStubVersion, stub);
  server().scriptReply(
      "/task/latest/version.json", 200,
      json{{"version", kStubVersion},
           {"binaries", {{"windows-amd64", {{"url", release.url}, {"sha256", release.sha256}}}}}}
          .dump());

  auto result = run({"update"}, "", {{"TASK_WINDOWS_EXE", exe}});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with(fmt::format("Updated: {} → {}\n", e2e::kVersion, kStubVersion)))
      << result.out;
  EXPECT_EQ(testfiles::namesIn(bin.string()),
            (std::vector<std::string>{"task.exe", "task.exe.old"}));
  EXPECT_EQ(testfiles::readFile(exe), testfiles::readFile(stub));
  EXPECT_EQ(testfiles::readFile(exe + ".old"), testfiles::readFile(windowsExecutable()));
  EXPECT_EQ(namesOfOurOwn(tmpDir()), std::vector<std::string>{});
  EXPECT_EQ(readConfigJson()["update_latest_version"], kStubVersion);

  auto next = run({"version"}, "", {{"TASK_WINDOWS_EXE", exe}});
  EXPECT_EQ(next.out, fmt::format("task {}\n", kStubVersion));
}

// Arguments and output are UTF-8, and nothing turns a line feed into CR LF.
TEST_F(WindowsTest, TextPassesAsUTF8WithPlainLineFeeds) {
  signIn();
  auto added = run({"add", "Café ☕ 日本"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_TRUE(added.out.starts_with("Created task: Café ☕ 日本 (")) << added.out;
  EXPECT_EQ(added.out.find('\r'), std::string::npos) << added.out;
  EXPECT_EQ(server().actionCalls("task.add").at(0).data["title"], "Café ☕ 日本");
}

}  // namespace
