#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"
#include "tests/e2e/support/tmux.h"
#include "tests/support/files.h"

// The board in a real terminal: `task board` runs in a tmux pane against the devserver; the
// test types keys with send-keys and reads the screen with capture-pane.
namespace {

using json = nlohmann::json;
using e2e::Tmux;

class BoardTerminal : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    apiKey_ = signIn("ana@example.com", "ana");
  }

  json act(const std::string& action, const json& data) {
    e2e::HttpsReply reply = e2e::postAction(action, data.dump(), apiKey_);
    return json::parse(reply.body)["data"];
  }

  // The shell line the pane runs: the board between two snapshots of the terminal settings,
  // then its exit status; the pane then stays open (cat waits for input) so that the screen
  // can still be read.
  std::string paneCommand(const std::string& args) const {
    std::string env =
        fmt::format("HOME={} TZ=UTC PATH=/usr/bin:/bin TMPDIR={} LANG=C.UTF-8 TERM=xterm-256color",
                    home(), tmpDir());
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) {
        env += fmt::format(" {}='{}'", name, value);
      }
    }
    return fmt::format(
        "env -i {} sh -c 'stty -a > {dir}/before; {} {}; echo \"board exited $?\"; "
        "stty -a > {dir}/after; exec cat'",
        env, e2e::taskBinary(), args, fmt::arg("dir", tmpDir()));
  }

  std::vector<json> calls(const std::string& action) {
    std::vector<json> data;
    for (const auto& request : server().actionCalls(action)) {
      data.push_back(request.data);
    }
    return data;
  }

  // Quits with "q" and checks the terminal came back as it was.
  void quitAndCheckRestored(Tmux& tmux) {
    EXPECT_EQ(tmux.show("#{alternate_on}"), "1\n");
    tmux.keys({"q"});
    ASSERT_TRUE(tmux.waitFor({"board exited 0"})) << tmux.screen();
    EXPECT_EQ(tmux.show("#{alternate_on}"), "0\n");
    EXPECT_EQ(tmux.screen().find("Task Board"), std::string::npos) << tmux.screen();
    EXPECT_EQ(tmux.show("#{cursor_flag}"), "1\n") << tmux.screen();
    // The second snapshot is written right after the exit line.
    e2e::pollUntil([&] { return !testfiles::readFile(tmpDir() + "/after").empty(); });
    EXPECT_FALSE(testfiles::readFile(tmpDir() + "/before").empty());
    EXPECT_EQ(testfiles::readFile(tmpDir() + "/after"), testfiles::readFile(tmpDir() + "/before"));
  }

  std::string apiKey_;
};

std::string todayUTC() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return fmt::format("{:04d}-{:02d}-{:02d}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

TEST_F(BoardTerminal, KeysReachTheServiceAndTheTerminalIsRestored) {
  act("task.add", {{"title", "Alpha"}, {"priority", "high"}});
  act("task.add", {{"title", "Beta"}, {"priority", "low"}});
  const json gamma = act("task.add", {{"title", "Gamma"}, {"priority", "medium"}});
  act("task.edit", {{"id", gamma["id"]}, {"status", "in_progress"}});

  Tmux tmux(tmpDir());
  tmux.start(paneCommand("board"));
  ASSERT_TRUE(tmux.waitFor({"Task Board", "▸ Pending (2)", "In Progress (1)", "Alpha", "Beta"}))
      << tmux.screen();

  tmux.keys({"l"});
  ASSERT_TRUE(tmux.waitFor({"▸ In Progress (1)"})) << tmux.screen();
  tmux.keys({"h", "j", "k"});
  ASSERT_TRUE(tmux.waitFor({"▸ Pending (2)"})) << tmux.screen();

  // Add a task in the Pending column.
  tmux.keys({"a"});
  ASSERT_TRUE(tmux.waitFor({"Add task: > Task title..."})) << tmux.screen();
  tmux.type("Buy milk");
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Pending (3)", "Buy milk"})) << tmux.screen();
  ASSERT_EQ(calls("task.add").size(), 4u);
  EXPECT_EQ(calls("task.add").back(), (json{{"title", "Buy milk"}, {"priority", "medium"}}));

  // Start the selected card, then mark the next selected card done.
  server().clearRequests();
  tmux.keys({"s"});
  ASSERT_TRUE(tmux.waitFor({"Pending (2)", "In Progress (2)"})) << tmux.screen();
  ASSERT_EQ(calls("task.edit").size(), 1u);
  EXPECT_EQ(calls("task.edit")[0]["status"], "in_progress");
  tmux.keys({"d"});
  ASSERT_TRUE(tmux.waitFor({"Pending (1)", "done: 1"})) << tmux.screen();
  ASSERT_EQ(calls("task.done").size(), 1u);

  // The detail view of the last pending task, and two pickers.
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"ID: ", "> Title:", "j/k navigate  enter edit"})) << tmux.screen();
  const std::string id = calls("task.get").back()["id"];
  tmux.keys({"j", "j", "j", "j", "j"});
  ASSERT_TRUE(tmux.waitFor({"> Due:"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Mo Tu We Th Fr Sa Su", "Selected: " + todayUTC()})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Due:          Today"})) << tmux.screen();
  json dueEdit = calls("task.edit").back();
  EXPECT_EQ(dueEdit["id"], id);
  EXPECT_EQ(dueEdit["due_date"], todayUTC());
  EXPECT_EQ(dueEdit["version"], 1);

  tmux.keys({"j", "j", "j", "j", "j", "j"});
  ASSERT_TRUE(tmux.waitFor({"> Recurrence:"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"> Custom..."})) << tmux.screen();
  for (int i = 0; i < 7; ++i) {
    tmux.keys({"k"});
  }
  ASSERT_TRUE(tmux.waitFor({"> Weekly"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Recurrence:   weekly"})) << tmux.screen();
  json recurEdit = calls("task.edit").back();
  EXPECT_EQ(recurEdit, (json{{"id", id}, {"recurrence", "weekly"}, {"version", 2}}));

  // A picker left with Escape changes nothing; Escape again goes back to the board.
  tmux.keys({"j", "j", "j", "j", "j", "Enter"});
  ASSERT_TRUE(tmux.waitFor({"Selected: "})) << tmux.screen();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor({"j/k navigate  enter edit"})) << tmux.screen();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor({"Task Board", "↻ "})) << tmux.screen();
  EXPECT_EQ(calls("task.edit").size(), 3u);

  quitAndCheckRestored(tmux);
}

TEST_F(BoardTerminal, ServiceErrorsStayInTheStatusLine) {
  act("task.add", {{"title", "Alpha"}});
  Tmux tmux(tmpDir());
  tmux.start(paneCommand("board --project home --mine"));
  // No such project: the load fails, and the board stays with the error on its status line.
  ASSERT_TRUE(tmux.waitFor({"Task Board  project: home", "Pending (0)", "Error: "}))
      << tmux.screen();
  EXPECT_EQ(calls("task.list")[0],
            (json{{"include_done", true}, {"project", "home"}, {"assignee", "ana@example.com"}}));

  tmux.keys({"p", "Enter"});
  ASSERT_TRUE(tmux.waitFor({"Pending (0)"})) << tmux.screen();
  tmux.keys({"m"});
  ASSERT_TRUE(tmux.waitFor({"Pending (1)", "Alpha"})) << tmux.screen();

  // A failed change and a failed reload: the error stays, and so do the tasks shown.
  const std::string refusal = R"({"success":false,"error":"Storage is down"})";
  server().scriptReply("task.done", 503, refusal);
  server().scriptReply("task.list", 503, refusal);
  tmux.keys({"d"});
  ASSERT_TRUE(tmux.waitFor({"Error: Storage is down", "Pending (1)", "Alpha"})) << tmux.screen();
  quitAndCheckRestored(tmux);
}

TEST_F(BoardTerminal, TaskAloneOpensTheBoard) {
  Tmux tmux(tmpDir());
  tmux.start(paneCommand(""));
  ASSERT_TRUE(tmux.waitFor({"Task Board", "No tasks"})) << tmux.screen();
  EXPECT_EQ(calls("task.list")[0], (json{{"include_done", true}}));
  quitAndCheckRestored(tmux);
}

TEST_F(BoardTerminal, TextFromTheServiceIsShownNeverObeyed) {
  // Writes the clipboard, clears the screen, moves to column 0 and writes over the line.
  const std::string title = "\x1b]52;c;aGFja2Vk\x07Pay\x1b[2J\rX";
  const json task = act("task.add", {{"title", title}});

  Tmux tmux(tmpDir());
  tmux.start(paneCommand("board"));
  const std::string shown = "\u241b]52;c;aGFja2Vk\u2407Pay\u241b[2J\u240dX";
  ASSERT_TRUE(tmux.waitFor({"Task Board", "▸ Pending (1)", shown.substr(0, 20)})) << tmux.screen();
  // The card cuts the title; the detail view shows it whole, and the title prompt starts with
  // the same visible text.
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"ID: ", "Title:        " + shown})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Edit Title: > " + shown})) << tmux.screen();
  tmux.keys({"Escape", "Escape"});
  ASSERT_TRUE(tmux.waitFor({"Task Board"})) << tmux.screen();
  EXPECT_EQ(tmux.buffers(), "") << "the title wrote the clipboard";
  EXPECT_TRUE(calls("task.edit").empty());
  quitAndCheckRestored(tmux);
}

// The board shows a collaborator's control characters as stand-ins, but what it sends back
// for a field saved unchanged is the field itself, not what was shown.
TEST_F(BoardTerminal, AFieldSavedUnchangedSendsItsExactText) {
  const std::string description = "Step 1:\tdo it\r\nStep 2";
  act("task.add", {{"title", "a\tb"}, {"description", description}});

  Tmux tmux(tmpDir());
  tmux.start(paneCommand("board"));
  ASSERT_TRUE(tmux.waitFor({"▸ Pending (1)", "a\u2409b"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"> Title:        a\u2409b"})) << tmux.screen();
  tmux.keys({"j", "j", "j", "j", "j", "j", "j", "j"});
  ASSERT_TRUE(tmux.waitFor({"> Description:", "    Step 1:\u2409do it\u240d"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Edit Description:"})) << tmux.screen();
  tmux.keys({"C-s"});
  ASSERT_TRUE(e2e::pollUntil([&] { return calls("task.edit").size() == 1; })) << tmux.screen();
  EXPECT_EQ(calls("task.edit")[0]["description"], description);

  // The reload after the change puts the cursor back on Title.
  ASSERT_TRUE(tmux.waitFor({"> Title:        a\u2409b"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor({"Edit Title: > a\u2409b"})) << tmux.screen();
  tmux.keys({"Enter"});
  ASSERT_TRUE(e2e::pollUntil([&] { return calls("task.edit").size() == 2; })) << tmux.screen();
  EXPECT_EQ(calls("task.edit")[1]["title"], "a\tb");
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor({"Task Board"})) << tmux.screen();
  quitAndCheckRestored(tmux);
}

}  // namespace
