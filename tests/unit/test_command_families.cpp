// What the one-shot commands send, print and store, through the whole command tree built
// around the fake service: every word reaches the handed-in streams, every answer comes from
// the handed-in input, every change lands in the handed-in configuration.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/ui/styles.h"
#include "tests/support/fakeservice.h"
#include "tests/unit/command_support.h"

namespace {

using nlohmann::json;
using testsupport::FakeWorld;
using Args = std::vector<std::string>;

class CommandFamilies : public ::testing::Test {
 protected:
  // Colour is switched off so styled text compares as plain strings. A handle is set because a
  // signed-in user without one is first asked to choose it (see the handle test below), which
  // would add prompts to every run.
  CommandFamilies() {
    ui::setColorEnabled(false);
    world.cfg.Handle = "me";
    world.cfg.UpdateLastCheck = world.now;  // the daily check is not due
  }
  // Puts back the colour setting that was in force before this test, so later tests see it
  // unchanged.
  ~CommandFamilies() override { ui::setColorEnabled(colourBefore); }

  // Runs `task <args>` with `input` as the answers to its prompts.
  CommandRun run(const Args& args, const std::string& input = "") {
    // str() replaces the queued answers and clear() resets the end-of-input state left by the
    // previous run's reads; the output streams are emptied so each result holds only this run's
    // text.
    world.in.str(input);
    world.in.clear();
    world.out.str("");
    world.err.str("");
    // A new tree for each run, so no flag value parsed by an earlier run carries over.
    auto root = cmd::newRootCommand(world.deps);
    const int status = command::execute(*root, args, world.deps.out, world.deps.err);
    return {status, world.out.str(), world.err.str()};
  }

  // The data of the only call of `action`.
  json sentOnce(const std::string& action) {
    // Returns an empty json when the action was never called, so the size check reports the miss
    // instead of indexing an empty list.
    auto sent = world.calls(action);
    EXPECT_EQ(sent.size(), 1u) << action;
    return sent.empty() ? json() : sent[0].data;
  }

  // Initialised before the constructor body runs, so it records the colour setting in force before
  // colour is turned off.
  const bool colourBefore = ui::colorEnabled();
  FakeWorld world;
};

// The one reply every task command in the table receives; the printed titles come from it, so edit
// reports "Buy milk" even though "Buy oat milk" was sent.
const json kTask = {{"id", "a1b2"},
                    {"title", "Buy milk"},
                    {"status", "pending"},
                    {"priority", "high"},
                    {"version", 3}};

TEST_F(CommandFamilies, TaskCommandsSendTheirActionAndPrintTheReply) {
  struct Case {
    Args args;
    std::string action;
    json sent;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"add", "Buy milk", "-P", "high"},
       "task.add",
       {{"title", "Buy milk"}, {"priority", "high"}},
       "Created task: Buy milk (a1b2)\n"},
      {{"start", "a1b2"},
       "task.edit",
       {{"id", "a1b2"}, {"status", "in_progress"}},
       "Started: Buy milk\n"},
      {{"hold", "a1b2"},
       "task.edit",
       {{"id", "a1b2"}, {"status", "on_hold"}},
       "On hold: Buy milk\n"},
      {{"edit", "a1b2", "--title", "Buy oat milk"},
       "task.edit",
       {{"id", "a1b2"}, {"title", "Buy oat milk"}},
       "Updated: Buy milk\n"},
      {{"rm", "a1b2", "-f"}, "task.delete", {{"id", "a1b2"}}, "Deleted task: a1b2\n"},
      {{"grab", "a1b2"},
       "task.edit",
       {{"id", "a1b2"}, {"assignee", "me@example.com"}},
       "Grabbed: Buy milk → me@example.com\n"},
  };
  for (const auto& c : cases) {
    // Empties the previous case's calls before the reply is set again, so sentOnce finds exactly
    // this case's request.
    world.service->clear();
    world.service->reply(c.action, kTask);
    auto r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    json sent = sentOnce(c.action);
    // Only the listed keys are compared, so other fields a command adds to its request do not fail
    // the case.
    for (const auto& [key, value] : c.sent.items()) {
      EXPECT_EQ(sent[key], value) << c.args[0] << " " << key;
    }
  }
}

TEST_F(CommandFamilies, ListFitsTheHandedInWidth) {
  // 53 characters, so it fits whole at 120 columns but must be shortened at 40.
  const std::string title = "Buy milk and bread at the corner shop on the way home";
  json task = kTask;
  task["title"] = title;
  world.service->reply("task.list", json::array({task}));
  world.width = 120;
  EXPECT_NE(run({"list"}).out.find(title), std::string::npos);
  world.width = 40;
  auto narrow = run({"list"});
  EXPECT_EQ(narrow.status, 0) << narrow.err;
  EXPECT_EQ(narrow.out.find(title), std::string::npos);
  // Checks each newline-ended line by its display width, the columns it takes on screen rather
  // than its byte count; text after the last newline is not checked.
  for (size_t start = 0, end; (end = narrow.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(ui::displayWidth(narrow.out.substr(start, end - start)), 40) << narrow.out;
  }
}

TEST_F(CommandFamilies, RefusalsAndFailuresGoToTheErrorStreamWithStatusOne) {
  // A service failure becomes status 1, nothing on stdout, and its message after "Error: " on
  // stderr.
  world.service->fail("task.get", "Task not found");
  auto refused = run({"show", "zz"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "Error: Task not found\n");

  // Text from the service is shown, never obeyed.
  world.service->fail("task.get", "bad\x1b]0;owned\x07 id");
  auto hostile = run({"show", "zz"});
  // The message carries a terminal control sequence started by the escape byte; the check passes
  // only if no escape byte reaches stderr.
  EXPECT_EQ(hostile.err.find('\x1b'), std::string::npos) << hostile.err;

  auto stats = run({"admin", "stats"});
  EXPECT_EQ(stats.status, 1);
  EXPECT_EQ(stats.err, "Error: the product dashboard is not available in this client\n");

  // Clearing the email is what makes profile treat the user as signed out.
  world.cfg.Email.clear();
  auto signedOut = run({"profile"});
  EXPECT_EQ(signedOut.status, 1);
  EXPECT_EQ(signedOut.err, "Error: Not logged in. Run: task login\n");
}

TEST_F(CommandFamilies, RmAsksOnTheHandedInStreamsAndOnlyYDeletes) {
  struct Case {
    std::string input;
    bool deletes;
  } cases[] = {{"y\n", true}, {"Y please\n", true}, {"yes\n", false}, {"\n", false}, {"", false}};
  for (const auto& c : cases) {
    world.service->clear();
    auto r = run({"rm", "a1b2"}, c.input);
    EXPECT_EQ(r.status, 0) << c.input;
    // rfind at position 0 checks that the output starts with the prompt, which ends in a space
    // rather than a newline.
    EXPECT_EQ(r.out.rfind("Delete task 'a1b2'? [y/N] ", 0), 0u) << r.out;
    EXPECT_EQ(world.calls("task.delete").size(), c.deletes ? 1u : 0u) << c.input;
  }
}

TEST_F(CommandFamilies, AliasesChangeTheHandedInConfiguration) {
  auto added = run({"alias", "add", "Bob", "bob@example.com"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "Alias saved: bob → bob@example.com\n");
  EXPECT_EQ(world.cfg.Aliases, (std::map<std::string, std::string>{{"bob", "bob@example.com"}}));
  // saved counts writes to the store; the name was stored lower-cased, Bob as bob.
  EXPECT_EQ(world.store.saved, 1);

  world.service->reply("task.edit", kTask);
  // The alias resolves whatever its case: BOB is sent as bob's email.
  EXPECT_EQ(run({"assign", "a1b2", "BOB"}).status, 0);
  EXPECT_EQ(sentOnce("task.edit")["assignee"], "bob@example.com");

  // A name containing @ is refused without writing, so the count stays at one.
  auto refused = run({"alias", "add", "x@y", "x@example.com"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Error: "), std::string::npos);
  EXPECT_EQ(world.store.saved, 1) << "a refused alias is not stored";

  auto removed = run({"alias", "rm", "bob"});
  EXPECT_EQ(removed.out, "Removed alias: bob\n");
  EXPECT_TRUE(world.cfg.Aliases.empty());
  // The second removal finds nothing and does not write; saved ends at 2, one for the add and one
  // for the first removal.
  auto missing = run({"alias", "rm", "bob"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: Alias not found: bob\n");
  EXPECT_EQ(world.store.saved, 2);
}

TEST_F(CommandFamilies, LoginAsksForEmailCodeAndHandleAndStoresTheAccount) {
  // Starts from an empty configuration and stamps the update check again so it stays not due.
  world.cfg = config::Config{};
  world.cfg.UpdateLastCheck = world.now;
  world.service->reply("user.verify", {{"email", "ana@example.com"}, {"api_key", "k2"}});
  // Answers in order: an email with spaces around it, the code, an empty handle that is refused,
  // then @Ana.
  auto r = run({"login"}, " Ana@Example.com \n123456\n\n@Ana\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Prompts end without newlines, so each answer's message follows its prompt on the same line;
  // "@" appears twice because the empty handle is asked again, its refusal going to stderr.
  EXPECT_EQ(r.out,
            "Email: Verification code sent to Ana@Example.com\nCode: "
            "Logged in as ana@example.com\n"
            "\nChoose your handle (like @tovi on Twitter).\n"
            "This is how team members will find and assign tasks to you.\n"
            "@@Handle set: @ana\n");
  EXPECT_EQ(r.err, "Error: Handle is required\n");
  // The email is sent trimmed with its case kept and stored lower-cased as the verify reply gives
  // it; the handle loses its @ and is lower-cased.
  EXPECT_EQ(sentOnce("user.login"), json({{"email", "Ana@Example.com"}}));
  EXPECT_EQ(sentOnce("user.verify"), json({{"email", "Ana@Example.com"}, {"code", "123456"}}));
  EXPECT_EQ(sentOnce("user.set_handle"), json({{"handle", "ana"}}));
  EXPECT_EQ(world.cfg.Email, "ana@example.com");
  EXPECT_EQ(world.cfg.APIKey, "k2");
  EXPECT_EQ(world.cfg.Handle, "ana");
}

TEST_F(CommandFamilies, AFailedSaveIsReportedNotIgnored) {
  world.store.saveError = "disk full";
  world.service->reply("user.verify", {{"email", "ana@example.com"}, {"api_key", "k2"}});
  // login takes its email from -e, so the only answer it reads is the code 1; each command must
  // report the save error with its own prefix and status 1.
  const struct {
    Args args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"login", "-e", "ana@example.com"}, "1\n", "Error: Failed to save credentials: disk full\n"},
      {{"logout"}, "", "Error: Failed to clear credentials: disk full\n"},
      {{"alias", "add", "bob", "bob@example.com"}, "", "Error: disk full\n"},
  };
  for (const auto& c : cases) {
    world.cfg.Handle = "me";  // the failed sign-in above left the record without one
    auto r = run(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST_F(CommandFamilies, LogoutKeepsOnlyTheUpdateCache) {
  world.cfg.UpdateLatestVersion = "1.2.3";
  world.cfg.Aliases["bob"] = "bob@example.com";
  auto r = run({"logout"});
  EXPECT_EQ(r.out, "Logged out.\n");
  // Only the update-check fields are set here; comparing encoded forms checks that every other
  // field, aliases included, is back to its default.
  config::Config want;
  want.UpdateLastCheck = world.now;
  want.UpdateLatestVersion = "1.2.3";
  EXPECT_EQ(config::encode(world.cfg), config::encode(want));
  // Logging out sends nothing to the service.
  EXPECT_TRUE(world.service->calls().empty());
}

TEST_F(CommandFamilies, ASignedInUserWithoutAHandleIsAskedOnTheErrorStreamFirst) {
  world.cfg.Handle.clear();
  world.service->fail("user.me", "down");
  world.service->reply("task.list", json::array());
  // The empty answer is refused and asked again, then @Ana is accepted; all of it goes to stderr,
  // leaving stdout to the list.
  auto r = run({"list"}, "\n@Ana\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "\nWelcome! You need to set your handle to continue.\n"
            "This is how team members will find and assign tasks to you.\n\n"
            "@Handle is required\n@Handle set: @ana\n\n");
  EXPECT_EQ(world.cfg.Handle, "ana");
  EXPECT_EQ(world.calls("task.list").size(), 1u) << "the command runs afterwards";

  world.cfg.Handle.clear();
  world.service->clear();
  // With no answer at all the command stops with status 1 and task.list is never sent.
  auto closed = run({"list"}, "");
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find("@\nError: a handle is required to continue; run the command again "
                            "to choose one\n"),
            std::string::npos)
      << closed.err;
  EXPECT_TRUE(world.calls("task.list").empty());
}

TEST_F(CommandFamilies, TheDailyCheckLeavesItsNoticeForAfterASuccess) {
  // Zero makes the daily check due.
  world.cfg.UpdateLastCheck = 0;
  world.service->page(std::string(buildinfo::manifestURL()),
                      json({{"version", "999.0.0"}, {"url", "https://dl.test/task"}}).dump());
  world.service->reply("task.list", json::array());
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\nUpdate available: " + std::string(buildinfo::Version()) +
                       " → 999.0.0 — run \"task update\" to upgrade\n");
  EXPECT_EQ(world.cfg.UpdateLatestVersion, "999.0.0");
  EXPECT_EQ(world.cfg.UpdateLastCheck, world.now) << "stamped by the clock the check decides with";

  world.service->fail("task.get", "Task not found");
  // A failing command prints no notice, and the stamp set above keeps the manifest from being
  // fetched a second time.
  auto failed = run({"show", "x"});
  EXPECT_EQ(failed.err, "Error: Task not found\n") << "no notice after a failure";
  EXPECT_EQ(world.service->urls().size(), 1u) << "the cached answer serves for a day";
}

TEST_F(CommandFamilies, ProjectAttachAndVersionPrintOnTheHandedInStream) {
  world.service->reply("project.add", {{"id", "p1"}, {"name", "Home"}});
  auto project = run({"project", "add", "Home"});
  EXPECT_EQ(project.out, "Created project: Home (p1)\n");

  world.service->reply("file.list", {{"files", json::array()}});
  EXPECT_EQ(run({"attach", "a1b2", "--list"}).out, "No attachments.\n");

  world.service->reply("file.delete", json::object());
  EXPECT_EQ(run({"attach", "a1b2", "--rm", "f1"}).out, "Deleted file: f1\n");

  EXPECT_EQ(run({"version"}).out, "task " + std::string(buildinfo::Version()) + "\n");
  EXPECT_EQ(run({"whoami"}).out, "Handle: @me\nEmail: me@example.com\n");
}

}  // namespace
