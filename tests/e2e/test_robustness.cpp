// What the client does when its surroundings misbehave: a reply no real service sends, an
// output that cannot be written, and the leftovers of a save that was killed.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "cli/internal/net/httpparts.h"
#include "cli/internal/ui/styles.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RobustnessTest : public e2e::Test {
 protected:
  json act(const std::string& key, const std::string& action, const json& data) {
    e2e::HttpsReply reply = e2e::postAction(action, data.dump(), key);
    EXPECT_EQ(reply.status, 200) << action << " " << reply.body;
    return json::parse(reply.body, nullptr, false)["data"];
  }
};

// What is left of the output once the program's own styling is taken out.
std::string withoutStyling(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

// Control characters a terminal would obey; none may be left once styling is taken out.
void expectNothingToObey(const std::string& shown) {
  const std::string text = withoutStyling(shown);
  for (const char* control : {"\x1b", "\x07", "\r", "\xc2\x9b"}) {
    EXPECT_EQ(text.find(control), std::string::npos) << testing::PrintToString(text);
  }
}

const std::string kOsc52 = "\x1b]52;c;aGFja2Vk\x07";  // writes the clipboard
const std::string kOsc52Shown = "\u241b]52;c;aGFja2Vk\u2407";

TEST_F(RobustnessTest, ADeeplyNestedReplyIsAReplyThatDoesNotDecode) {
  signIn();
  const std::string deep =
      R"({"success":true,"data":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  server().scriptReply("task.list", 200, deep);
  auto r = run({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Invalid response from API: " + deep.substr(0, 200) + "...\n");
}

// A reply that ends before its declared length is a failed read, never a reply to decode; a
// download cut short leaves no file.
TEST_F(RobustnessTest, AReplyCutShortIsAFailedRead) {
  signIn();
  server().scriptCutReply("task.list", 200, R"({"success":true,"data":[)", 4096);
  auto listed = run({"list"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "Error: Failed to read server response.\n");

  const std::string storage =
      fmt::format("https://{}:{}/storage/cut", server().options().host, e2e::kPort);
  server().scriptReply(
      "file.url", 200,
      json{{"success", true}, {"data", {{"url", storage}, {"filename", "cut.bin"}}}}.dump());
  server().scriptCutReply("/storage/cut", 200, "the first part", 4096);
  auto got = run({"attach", "t1", "--get", "f1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(got.err.starts_with("Error: download failed: ")) << got.err;
  EXPECT_TRUE(fs::is_empty(workDir()));
}

// A reply is held in memory only as far as it is used: an error page, only ever quoted, to its
// beginning; any other reply up to a size no real one comes near, beyond which it is none.
TEST_F(RobustnessTest, RepliesAreHeldInMemoryOnlyAsFarAsTheyAreUsed) {
  signIn();
  const std::string page = "<html>Bad Gateway";
  server().scriptReply(
      "task.list",
      {.status = 502, .body = page, .contentType = "text/html", .filler = int64_t{256} << 20});
  auto r = run({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Invalid response from API: " + page +
                       std::string(200 - page.size(), ' ') + "...\n");
  if (e2e::peakMemoryIsTheClients()) {
    EXPECT_LT(r.peakKiB, 32 * 1024) << "KiB at the peak";
  }

  // Blanks after a reply are still that reply, when there are not too many of them.
  const std::string empty = R"({"success":true,"data":[]})";
  const int64_t limit = static_cast<int64_t>(net::kKeptReplyBody);
  const int64_t size = static_cast<int64_t>(empty.size());
  server().scriptReply("task.list", {.status = 200, .body = empty, .filler = limit - size});
  r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  server().scriptReply("task.list", {.status = 200, .body = empty, .filler = limit - size + 1});
  r = run({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Invalid response from API: " + empty +
                       std::string(200 - empty.size(), ' ') + "...\n");
}

TEST_F(RobustnessTest, TextFromTheServiceIsShownNeverObeyed) {
  const std::string key = signIn();
  const std::string title = kOsc52 +
                            "Pay \x1b[2K\x1b[31mrent\rX\xc2\x9b"
                            "1m";
  const std::string id = act(key, "task.add",
                             {{"title", title},
                              {"description", "line one\n\x1b[2Jline two"},
                              {"tags", {kOsc52 + "home"}}})["id"];
  ASSERT_EQ(run({"add", "Plain"}).status, 0);
  const std::string titleShown = kOsc52Shown +
                                 "Pay \u241b[2K\u241b[31mrent\u240dX\ufffd"
                                 "1m";

  auto list = run({"list"}, "", {{"CLICOLOR_FORCE", "1"}});
  EXPECT_EQ(list.status, 0) << list.err;
  expectNothingToObey(list.out);
  EXPECT_NE(withoutStyling(list.out).find(kOsc52Shown + "Pay "), std::string::npos) << list.out;
  // Every line of the table is as wide as the others: the stand-ins were measured.
  std::istringstream lines(withoutStyling(list.out));
  std::set<int> widths;
  for (std::string line; std::getline(lines, line);) {
    widths.insert(ui::displayWidth(line));
  }
  EXPECT_EQ(widths.size(), 1u) << list.out;

  auto show = run({"show", id}, "", {{"CLICOLOR_FORCE", "1"}});
  EXPECT_EQ(show.status, 0) << show.err;
  expectNothingToObey(show.out);
  const std::string plain = withoutStyling(show.out);
  EXPECT_TRUE(plain.starts_with(titleShown + "\n")) << plain;
  EXPECT_NE(plain.find("Tags: " + kOsc52Shown + "home\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Description:\nline one\n\u241b[2Jline two\n"), std::string::npos) << plain;

  // The service's own messages too.
  server().scriptReply("task.get", 404,
                       json({{"success", false}, {"error", kOsc52 + "Task not found\r"}}).dump());
  auto refused = run({"show", "nope"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: " + kOsc52Shown + "Task not found\u240d\n");
}

// What a storage URL answers is never decoded: a refusal is quoted as text, whatever its
// shape or depth, and shown harmless; a long one to its first 64 KiB.
TEST_F(RobustnessTest, AStorageRefusalIsQuotedNeverDecodedNorObeyed) {
  const std::string key = signIn();
  const std::string task = act(key, "task.add", {{"title", "Report"}})["id"];
  const std::string refusal =
      kOsc52 + "denied\r" + std::string(100000, '[') + std::string(100000, ']');
  server().scriptReply(
      "file.upload", 200,
      json({{"success", true},
            {"data",
             {{"upload_url", fmt::format("https://127.0.0.1:{}/storage/refused", e2e::kPort)},
              {"file_id", "f-1"},
              {"s3_key", "attachments/f-1"},
              {"content_type", "text/plain"}}}})
          .dump());
  server().scriptReply("/storage/refused", 403, refusal, "application/json");
  testfiles::writeFile(workDir() + "/notes.txt", "notes");

  auto r = run({"attach", task, "notes.txt"});
  EXPECT_EQ(r.status, 1);
  const std::string shown =
      "Error: upload failed (HTTP 403): " + kOsc52Shown + "denied\u240d" +
      std::string(net::kKeptErrorBody - kOsc52.size() - std::string("denied\r").size(), '[') + "\n";
  EXPECT_TRUE(r.err.starts_with(shown)) << r.err.substr(0, 300);
  expectNothingToObey(r.err);
  EXPECT_TRUE(server().actionCalls("file.confirm").empty());
}

TEST_F(RobustnessTest, OutputThatCannotBeWrittenIsAnError) {
  signIn();
  ASSERT_EQ(run({"add", "Buy milk"}).status, 0);
  // The reason is given when the failure shows at the end; a write that failed earlier (a
  // command that flushes as it goes, a terminal written line by line) leaves none behind.
  const std::string failed = "Error: writing output failed\n";
  struct Case {
    e2e::Stdout target;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {e2e::Stdout::FullDisk, {"version"}, "Error: writing output: No space left on device\n"},
      {e2e::Stdout::FullDisk, {"list"}, failed},
      {e2e::Stdout::ClosedPipe, {"version"}, "Error: writing output: Broken pipe\n"},
      {e2e::Stdout::ClosedPipe, {"list"}, failed},
      {e2e::Stdout::HungUpTerminal, {"version"}, failed},
      {e2e::Stdout::HungUpTerminal, {"list"}, failed},
  };
  for (const Case& c : cases) {
    e2e::ProcessSpec spec = taskSpec(c.args);
    spec.stdoutTo = c.target;
    e2e::ProcessOutcome outcome = e2e::runPiped(spec);
    ASSERT_EQ(outcome.spawnError, "");
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.result.status, 1) << c.args[0] << " " << outcome.result.err;
    EXPECT_EQ(outcome.result.err, c.err) << c.args[0];
  }
}

TEST_F(RobustnessTest, ASaveRemovesTheCopiesThatKilledSavesLeftBehind) {
  signIn();
  const fs::path dir = fs::path(configPath()).parent_path();
  const std::string abandoned = configPath() + ".tmp-0badc0de";
  const std::string held = configPath() + ".tmp-1e5c0de5";
  testfiles::writeFile(abandoned, R"({"api_key": "a stale copy of the key"})");
  testfiles::writeFile(held, "{}");
  // A save in progress in another process holds its file; it is left alone.
  int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  auto r = run({"alias", "add", "bob", "bob@example.com"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(held));
  ::close(holder);
  EXPECT_EQ(testfiles::namesIn(dir.string()),
            (std::vector<std::string>{"config.json", fs::path(held).filename().string()}));
}

}  // namespace
