#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devserver/releases.h"
#include "tests/e2e/support/attachments.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/loginproxy.h"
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

// How Windows names a file of this system, with backslashes.
std::string windowsBackslashPath(const std::string& path) {
  std::string windows = windowsPath(path);
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

struct ToolAnswer {
  std::string text;
  bool isError = false;
};

class WindowsTest : public e2e::Test {
 protected:
  void SetUp() override {
    if (windowsExecutable().empty()) {
      GTEST_SKIP() << "TASK_WINDOWS_EXE names no Windows build";
    }
    e2e::Test::SetUp();
  }

  // The answers of one `task serve` to these tool calls, sent after the handshake; the server
  // answers every call before it ends at the end of its input.
  std::vector<ToolAnswer> callTools(const std::vector<std::pair<std::string, json>>& calls) {
    std::string input =
        json{{"jsonrpc", "2.0"},
             {"id", 0},
             {"method", "initialize"},
             {"params",
              {{"protocolVersion", "2025-06-18"},
               {"capabilities", json::object()},
               {"clientInfo", {{"name", "e2e"}, {"version", "1"}}}}}}
            .dump() +
        "\n" + json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}.dump() + "\n";
    for (size_t i = 0; i < calls.size(); ++i) {
      input += json{{"jsonrpc", "2.0"},
                    {"id", i + 1},
                    {"method", "tools/call"},
                    {"params", {{"name", calls[i].first}, {"arguments", calls[i].second}}}}
                   .dump() +
               "\n";
    }
    auto served = run({"serve"}, input);
    EXPECT_EQ(served.status, 0) << served.err;
    std::vector<ToolAnswer> answers(calls.size());
    std::istringstream lines(served.out);
    for (std::string line; std::getline(lines, line);) {
      json answer = json::parse(line, nullptr, false);
      const size_t id = answer.value("id", size_t{0});
      const json result = answer.value("result", json::object());
      const json content = result.value("content", json::array());
      if (id >= 1 && id <= calls.size() && !content.empty()) {
        answers[id - 1] = {content[0].value("text", ""), result.value("isError", false)};
      }
    }
    return answers;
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
  // Two signals sent back to back can reach the process as one.
  std::this_thread::sleep_for(300ms);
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

  run({"remove", ca}, "", store);  // what a run that was cut short left behind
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

// Test builds check the server's certificate by a handshake of their own, through the proxy
// the request takes (wine takes the machine's proxy from http_proxy). A proxy that asks for a
// login ends the exchange with its answer, as WinHTTP hands it to the caller of a request:
// its page is then quoted as the reply, and nothing reaches the service.
TEST_F(WindowsTest, AProxyThatAsksForALoginAnswersInsteadOfTheService) {
  e2e::LoginProxy proxy;
  const e2e::Env proxied{{"http_proxy", fmt::format("http://127.0.0.1:{}", proxy.port())}};
  auto asked = run({"login", "-e", "ana@example.com"}, "", proxied);
  EXPECT_EQ(asked.status, 1);
  EXPECT_EQ(asked.err,
            fmt::format("Error: Invalid response from API: {}\n", e2e::LoginProxy::kPage));
  // The login, and the update check before it: each asked for a tunnel to the service.
  const std::vector<std::string> lines = proxy.requestLines();
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line, fmt::format("CONNECT localhost:{} HTTP/1.1", e2e::kPort));
  }
  EXPECT_TRUE(server().requests().empty());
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

// Names the uploader chose (any collaborator of a shared project) become plain files in the
// current folder, or in the temporary one for download_file: a drive letter, a stream, a
// device, characters Windows refuses and trailing dots send nothing elsewhere.
TEST_F(WindowsTest, HostileDownloadNamesLandAsPlainFilesInTheCurrentFolder) {
  const std::string key = signIn();
  const std::string task = e2e::addTask(key, "Shared");
  // download_file puts "task-<id>-" before the name, after which a device's name is none.
  const struct {
    std::string name, plain, plainForTools;
  } cases[] = {
      {"C:x.txt", "C_x.txt", "C_x.txt"}, {"a:b", "a_b", "a_b"},        {"CON", "_CON", "CON"},
      {"x?.txt", "x_.txt", "x_.txt"},    {"trail.", "trail", "trail"},
  };
  // What wine makes of the profile and drive C: on a first start is left out of the count.
  ASSERT_EQ(run({"version"}).status, 0);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  const std::string driveC = (fs::path(prefix) / "drive_c").string();
  const std::vector<std::string> homeBefore = testfiles::namesIn(home());
  const std::vector<std::string> driveCBefore = testfiles::namesIn(driveC);
  std::vector<std::string> landed;
  std::vector<std::string> landedForTools;
  std::vector<std::pair<std::string, json>> downloads;
  for (const auto& [name, plain, plainForTools] : cases) {
    const std::string content = "bytes of " + name;
    const std::string fileId = e2e::storeFile(key, task, name, content);
    ASSERT_FALSE(fileId.empty()) << name;
    auto got = run({"attach", task, "--get", fileId});
    EXPECT_EQ(got.status, 0) << name << ": " << got.err;
    EXPECT_EQ(got.out, fmt::format("Downloading {}...\nDownloaded: {} ({} B)\n", name, plain,
                                   content.size()));
    EXPECT_EQ(testfiles::readFile(workDir() + "/" + plain), content) << name;
    landed.push_back(plain);
    landedForTools.push_back(fmt::format("task-{}-{}", task, plainForTools));
    downloads.push_back({"download_file", {{"task_id", task}, {"file_id", fileId}}});
  }
  std::sort(landed.begin(), landed.end());
  EXPECT_EQ(testfiles::namesIn(workDir()), landed);
  // "C:x.txt" would have gone to the current folder of drive C:, its root.
  EXPECT_EQ(testfiles::namesIn(driveC), driveCBefore);
  EXPECT_EQ(testfiles::namesIn(home()), homeBefore);

  const std::vector<ToolAnswer> answers = callTools(downloads);
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_FALSE(answers[i].isError) << answers[i].text;
    EXPECT_NE(
        answers[i].text.find(fmt::format("{}\nFilename: {}\n", landedForTools[i], cases[i].name)),
        std::string::npos)
        << answers[i].text;
    EXPECT_EQ(testfiles::readFile(tmpDir() + "/" + landedForTools[i]), "bytes of " + cases[i].name);
  }
  std::sort(landedForTools.begin(), landedForTools.end());
  EXPECT_EQ(namesOfOurOwn(tmpDir()), landedForTools);
  EXPECT_EQ(testfiles::namesIn(workDir()), landed);
  EXPECT_EQ(testfiles::namesIn(driveC), driveCBefore);
}

// A request to the MCP server may have been shaped by anyone's text: a network path would
// make Windows connect to its host and offer the user's credentials, a device path open a
// device. Both are refused before anything is opened; a drive's own long form is a file.
TEST_F(WindowsTest, UploadFileRefusesNetworkAndDevicePaths) {
  const std::string key = signIn();
  const std::string task = e2e::addTask(key, "Docs");
  testfiles::writeFile(workDir() + "/notes.txt", "hello");
  const std::vector<std::string> refused = {
      "\\\\localhost\\share\\notes.txt",         "//localhost/share/notes.txt",
      "\\\\?\\UNC\\localhost\\share\\notes.txt", "\\\\.\\pipe\\task",
      "\\\\?\\GLOBALROOT\\Device\\Null",         "NUL",
  };
  const std::string longForm = "\\\\?\\" + windowsBackslashPath(workDir() + "/notes.txt");
  std::vector<std::pair<std::string, json>> calls;
  for (const std::string& path : refused) {
    calls.push_back({"upload_file", {{"task_id", task}, {"file_path", path}}});
  }
  calls.push_back({"upload_file", {{"task_id", task}, {"file_path", longForm}}});
  server().clearRequests();
  const std::vector<ToolAnswer> answers = callTools(calls);
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_TRUE(answers[i].isError) << refused[i];
    EXPECT_EQ(answers[i].text, "cannot upload from a network or device path") << refused[i];
  }
  EXPECT_FALSE(answers.back().isError) << answers.back().text;
  EXPECT_EQ(answers.back().text, fmt::format("Uploaded {} to task {}", longForm, task));
  const auto tickets = server().actionCalls("file.upload");
  ASSERT_EQ(tickets.size(), 1u) << "only the local file was asked for";
  EXPECT_EQ(tickets[0].data["filename"], "notes.txt");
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
