#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devserver/releases.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/silentserver.h"
#include "tests/e2e/support/tmux.h"
#include "tests/support/files.h"

// What only the Windows build does, checked by driving task.exe under wine (scripts/
// test-windows sets TASK_WINDOWS_EXE); skipped everywhere else.
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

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

// After an update, a long-lived process (a server an AI app started, an open board) still
// runs from task.exe.old, which cannot be removed then: the next update moves it to a name of
// its own instead of failing, and a later one removes it once nothing runs from it.
TEST_F(WindowsTest, UpdatesWhileAnOlderCopyStillRunsLeaveNothingBehindOnceItEnds) {
  const fs::path bin = fs::path(home()).parent_path() / "bin";
  fs::create_directory(bin);
  const std::string exe = (bin / "task.exe").string();
  fs::copy_file(windowsExecutable(), exe);
  const e2e::Env installed{{"TASK_WINDOWS_EXE", exe}};
  // The release is this build again, announced as newer: each update installs it.
  auto release = devserver::publishRelease(server().options(), kStubVersion, windowsExecutable());
  auto announce = [&] {
    server().scriptReply(
        "/task/latest/version.json", 200,
        json{{"version", kStubVersion},
             {"binaries", {{"windows-amd64", {{"url", release.url}, {"sha256", release.sha256}}}}}}
            .dump());
  };
  auto update = [&] {
    announce();
    auto result = run({"update"}, "", installed);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
  };
  auto names = [&] { return testfiles::namesIn(bin.string()); };

  e2e::PipedChild serving(taskSpec({"serve"}, installed));
  ASSERT_EQ(serving.spawnError(), "");
  ASSERT_TRUE(serving.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                            "\n"));
  ASSERT_TRUE(serving.readLine(30s).has_value()) << serving.errorText();

  update();
  EXPECT_EQ(names(), (std::vector<std::string>{"task.exe", "task.exe.old"}));
  update();
  std::vector<std::string> afterSecond = names();
  ASSERT_EQ(afterSecond.size(), 3u);
  EXPECT_EQ(afterSecond[0], "task.exe");
  EXPECT_EQ(afterSecond[1], "task.exe.old");
  EXPECT_TRUE(afterSecond[2].starts_with("task.exe.old-")) << afterSecond[2];
  EXPECT_EQ(testfiles::readFile((bin / afterSecond[2]).string()),
            testfiles::readFile(windowsExecutable()));

  serving.closeInput();
  EXPECT_EQ(serving.wait(30s), 0) << serving.errorText();
  update();
  EXPECT_EQ(names(), (std::vector<std::string>{"task.exe", "task.exe.old"}));
  EXPECT_EQ(namesOfOurOwn(tmpDir()), std::vector<std::string>{});
}

// A server finishing its calls after Ctrl+C ends at once on a second one, as on Linux. Wine
// turns SIGINT into the console's Ctrl+C event.
TEST_F(WindowsTest, ASecondCtrlCEndsTheServerAtOnce) {
  signIn();
  e2e::PipedChild serving(taskSpec({"serve"}));
  ASSERT_EQ(serving.spawnError(), "");
  // A call the service holds far longer than the wait below.
  server().setDelay("task.list", 60s);
  ASSERT_TRUE(serving.write(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_tasks"}})"
      "\n"));
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("task.list").empty(); }))
      << serving.errorText();
  serving.sendSignal(SIGINT);
  serving.sendSignal(SIGINT);
  bool timedOut = false;
  serving.wait(20s, &timedOut);
  EXPECT_FALSE(timedOut) << "the call in flight was waited for";
  server().setDelay("task.list", 0ms);
}

// Released builds (no TASK_CA_BUNDLE) leave the judgement of the server to WinHTTP and the
// system's store of trusted roots: the devserver's CA is trusted once it is in the prefix's
// store, and not before or after.
TEST_F(WindowsTest, TheReleasedTrustPathTakesTheSystemsRootStore) {
  signIn();
  const e2e::Env released{{"TASK_WINDOWS_EXE", windowsTestProgram("task_system_trust")}};
  const e2e::Env store{{"TASK_WINDOWS_EXE", windowsTestProgram("root_store")}};
  const std::string ca = windowsPath(std::string(e2e::kCertDir) + "/ca.pem");
  constexpr const char* kRefused = "Error: Connection failed. Check your internet and try again.\n";

  auto before = run({"show", "t1"}, "", released);
  EXPECT_EQ(before.status, 1);
  EXPECT_EQ(before.err, kRefused);
  EXPECT_TRUE(server().requests().empty());

  auto added = run({"add", ca}, "", store);
  ASSERT_EQ(added.status, 0) << added.err;
  auto trusted = run({"add", "Trusted by the system"}, "", released);
  auto removed = run({"remove", ca}, "", store);
  EXPECT_EQ(trusted.status, 0) << trusted.err;
  EXPECT_TRUE(trusted.out.starts_with("Created task: Trusted by the system (")) << trusted.out;
  EXPECT_EQ(removed.status, 0) << removed.err;

  auto after = run({"show", "t1"}, "", released);
  EXPECT_EQ(after.err, kRefused);
  EXPECT_EQ(server().actionCalls("task.add").size(), 1u);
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

// conhost delivers pasted characters the keyboard layout cannot type on the release of Alt,
// one UTF-16 unit at a time; paste_keys writes them so into the console the board reads once
// it is up, after "a" opens the add prompt, and presses Enter after them.
TEST_F(WindowsTest, APasteReachesTheBoardsAddPrompt) {
  signIn();
  const std::string trigger = tmpDir() + "/paste";
  const std::string pasted = "Café — € 😀";
  const std::string pane = fmt::format(
      "env -i HOME={home} TMPDIR={tmp} TZ=UTC PATH=/usr/bin:/bin LANG=C.UTF-8 "
      "TERM=xterm-256color TASK_WINDOWS_EXE={launcher} sh -c '{task} {trigger} \"{text}\" "
      "\"{exe} board\"; echo $? > {tmp}/status; exec cat'",
      fmt::arg("home", home()), fmt::arg("tmp", tmpDir()),
      fmt::arg("launcher", windowsTestProgram("paste_keys")), fmt::arg("task", e2e::taskBinary()),
      fmt::arg("trigger", windowsPath(trigger)), fmt::arg("text", pasted),
      fmt::arg("exe", windowsPath(windowsExecutable())));
  e2e::Tmux tmux(tmpDir());
  tmux.start(pane);
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("task.list").empty(); }))
      << tmux.screen();
  testfiles::writeFile(trigger, "");
  ASSERT_TRUE(e2e::pollUntil([&] { return !server().actionCalls("task.add").empty(); }))
      << tmux.screen();
  EXPECT_EQ(server().actionCalls("task.add").at(0).data["title"], pasted);
  tmux.keys({"q"});
  EXPECT_TRUE(e2e::pollUntil([&] { return testfiles::readFile(tmpDir() + "/status") == "0\n"; }))
      << tmux.screen();
}

}  // namespace
