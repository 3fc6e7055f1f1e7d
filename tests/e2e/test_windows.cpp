#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devserver/releases.h"
#include "tests/e2e/support/attachments.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/silentserver.h"
#include "tests/e2e/support/tmux.h"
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

// A program the Windows build of the tests made, beside task.exe.
std::string windowsTestProgram(const std::string& name) {
  return (fs::path(windowsExecutable()).parent_path() / "tests" / (name + ".exe")).string();
}

// How a Windows program names a file of this system: wine's drive Z: is the root.
std::string windowsPath(const std::string& path) {
  return "Z:" + path;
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
  const std::string stub = windowsTestProgram("release_stub");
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

// Wine names the profile folder after the USER that made the prefix; scripts/test-windows
// makes one as this user and runs task.exe there when USER names it (the profile folder is
// then the test's home, by a link). The login is saved in that folder, and the next command
// finds it there.
TEST_F(WindowsTest, AProfileFolderNamedOutsideASCIIKeepsTheLogin) {
  const e2e::Env user{{"USER", "José Müller 田中"}};
  server().seedAccount("ana@example.com", "ana");
  auto asked = run({"login", "-e", "ana@example.com"}, "\n", user);
  EXPECT_EQ(asked.err, "Error: Code is required\n");
  const std::string code = server().latestCode("ana@example.com").value_or("");
  ASSERT_EQ(code.size(), 6u);

  auto login = run({"login", "-e", "ana@example.com"}, code + "\n", user);
  ASSERT_EQ(login.status, 0) << login.err;
  EXPECT_EQ(readConfigJson()["email"], "ana@example.com") << readConfig();
  auto whoami = run({"whoami"}, "", user);
  EXPECT_EQ(whoami.status, 0) << whoami.err;
  EXPECT_EQ(whoami.out, "Handle: @ana\nEmail: ana@example.com\n");
}

// A file named with accents, CJK and an emoji is uploaded under its name and downloaded
// into a file of that name.
TEST_F(WindowsTest, AttachmentNamesOutsideASCIIRoundTrip) {
  const std::string key = signIn();
  const std::string task = e2e::addTask(key, "Report");
  const std::string name = "résumé 日本 😀.txt";
  const std::string content = "naïve\n";
  testfiles::writeFile(home() + "/" + name, content);

  auto up = run({"attach", task, home() + "/" + name});
  ASSERT_EQ(up.status, 0) << up.err;
  const json list = e2e::actionData("file.list", {{"task_id", task}}, key)["files"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["filename"], name);
  const std::string fileId = list[0]["file_id"];
  EXPECT_EQ(up.out, fmt::format("Uploading {0} (7 B)...\nUploaded: {0} ({1})\n", name, fileId));

  auto got = run({"attach", task, "--get", fileId});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, fmt::format("Downloading {0}...\nDownloaded: {0} (7 B)\n", name));
  EXPECT_EQ(testfiles::namesIn(workDir()), std::vector<std::string>{name});
  EXPECT_EQ(testfiles::readFile(workDir() + "/" + name), content);
}

// A download has no limit as a whole, but a storage that stops answering, or that never
// completes the connection, ends it with the messages of the Linux build. The limits are made
// short through download_file, which runs the client's download code (the connection gets
// ten seconds where the stall is checked: a handshake under wine can take longer than 0.3 s).
TEST_F(WindowsTest, AStalledOrUnreachableStorageEndsTheDownload) {
  const e2e::Env downloader{{"TASK_WINDOWS_EXE", windowsTestProgram("download_file")}};
  server().setDelay("/storage/slow", std::chrono::seconds(20));
  auto stalled =
      run({fmt::format("https://localhost:{}/storage/slow", e2e::kPort), "x.txt", "10000", "300"},
          "", downloader);
  EXPECT_EQ(stalled.out, "download failed: no data moved for 0.3 seconds\n") << stalled.err;

  e2e::SilentServer silent;
  auto unreachable =
      run({fmt::format("https://localhost:{}/storage/x", silent.port()), "x.txt", "300", "60000"},
          "", downloader);
  EXPECT_EQ(unreachable.out, "download failed: no connection within 0.3 seconds\n")
      << unreachable.err;
  EXPECT_FALSE(fs::exists(workDir() + "/x.txt"));
}

// The board in a terminal. Wine's console does not interpret terminal sequences: it lays
// them out as text, so the screen is garbled and the sequence that leaves the alternate screen
// may reach the terminal in pieces (the layout is checked with the Linux build); what the shell
// around the board sees goes to files instead of the screen. Checked here: keys reach the
// board, "q" ends it with status 0, the console's modes and code page come back as they were
// (console_modes records them around the board, in the same console), and the terminal's
// settings too, so that it then reads a line as before.
TEST_F(WindowsTest, TheBoardTakesKeysAndPutsTheConsoleBack) {
  signIn();
  const std::string modes = tmpDir() + "/modes";
  const std::string pane = fmt::format(
      "env -i HOME={home} TMPDIR={tmp} TZ=UTC PATH=/usr/bin:/bin LANG=C.UTF-8 "
      "TERM=xterm-256color TASK_WINDOWS_EXE={launcher} sh -c 'stty -a > {tmp}/before; "
      "{task} {modes} \"{exe} board\"; echo $? > {tmp}/status; stty -a > {tmp}/after; "
      "read line; echo \"$line\" > {tmp}/read; exec cat'",
      fmt::arg("home", home()), fmt::arg("tmp", tmpDir()),
      fmt::arg("launcher", windowsTestProgram("console_modes")),
      fmt::arg("task", e2e::taskBinary()), fmt::arg("modes", windowsPath(modes)),
      fmt::arg("exe", windowsPath(windowsExecutable())));
  auto written = [this](const std::string& name) {
    return testfiles::readFile(tmpDir() + "/" + name);
  };
  e2e::Tmux tmux(tmpDir());
  tmux.start(pane);
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("task.list").empty(); }))
      << tmux.screen();

  tmux.keys({"a"});
  tmux.type("Buy milk");
  tmux.keys({"Enter"});
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("task.add").empty(); }))
      << tmux.screen();
  EXPECT_EQ(server().actionCalls("task.add").at(0).data,
            (json{{"title", "Buy milk"}, {"priority", "medium"}}));

  tmux.keys({"q"});
  ASSERT_TRUE(e2e::pollUntil([&] { return !written("after").empty(); })) << tmux.screen();
  EXPECT_EQ(written("status"), "0\n");
  const std::string recorded = written("modes");
  const size_t firstEnd = recorded.find('\n') + 1;
  ASSERT_GT(firstEnd, 0u) << recorded;
  EXPECT_EQ(recorded.substr(firstEnd), recorded.substr(0, firstEnd));
  EXPECT_EQ(written("after"), written("before"));
  tmux.type("hello");
  tmux.keys({"Enter"});
  EXPECT_TRUE(e2e::pollUntil([&] { return !written("read").empty(); })) << tmux.screen();
  EXPECT_EQ(written("read"), "hello\n");
}

// A prompt reads what is typed at the console as it was typed, and what the program writes
// there shows as written, whatever the console's code pages are.
TEST_F(WindowsTest, PromptsReadAndShowTextOutsideASCII) {
  const std::string pane = fmt::format(
      "env -i HOME={home} TMPDIR={tmp} TZ=UTC PATH=/usr/bin:/bin LANG=C.UTF-8 "
      "TERM=xterm-256color sh -c '{task} login; exec cat'",
      fmt::arg("home", home()), fmt::arg("tmp", tmpDir()), fmt::arg("task", e2e::taskBinary()));
  e2e::Tmux tmux(tmpDir());
  tmux.start(pane);
  ASSERT_TRUE(tmux.waitFor({"Email:"})) << tmux.screen();
  tmux.type("José.Müller@example.com");
  tmux.keys({"Enter"});
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("user.login").empty(); }))
      << tmux.screen();
  EXPECT_EQ(server().actionCalls("user.login").at(0).data,
            (json{{"email", "José.Müller@example.com"}}));
  EXPECT_TRUE(tmux.waitFor({"Verification code sent to José.Müller@example.com"})) << tmux.screen();
}

}  // namespace
