/*
 * Exercises the board model's message handling by sending replies straight to it with send, in
 * whatever order a test needs. Foreground results clear loading and show their status or error.
 * Background ones, flagged by the third field, only replace data and leave loading and the status
 * alone. Detail replies carry the requested task id and are dropped unless they still match what
 * the user is looking at. Refresh ticks reload only while nothing is open or loading. Action
 * outcomes set the status and trigger reloads. Update notices are shown as the screen's last line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/api/actions.h"
#include "tests/unit/board_support.h"

namespace {

using boardtest::BoardTest;
using boardtest::describe;
using boardtest::json;
using boardtest::runWork;
using boardtest::task;
using boardtest::tasksIn;
using namespace api::actions;

class BoardModelTest : public BoardTest {};

// Init returns two work commands and a re-armed tick. The first of them is the list load, as the
// next test shows.
TEST_F(BoardModelTest, StartsLoadingAndInitLoadsChecksAndArmsTheTimer) {
  EXPECT_TRUE(model.loading);
  EXPECT_EQ(describe(model.Init()), "[work work tick]");
  EXPECT_NE(screen().find("Loading..."), std::string::npos);
}

// Entries that are not objects (7 and "x") are skipped and the rest keep their order, so "2" ends
// up at index 1. The request always includes done tasks plus the project filter.
TEST_F(BoardModelTest, LoadSendsTheFiltersAndKeepsOnlyObjects) {
  service->reply(kTaskList, json::array({task("1", "a"), 7, "x", task("2", "b")}));
  model.board.projectFilter = "work";
  settle(model.Init().commands()[0]);
  ASSERT_EQ(calls(kTaskList).size(), 1u);
  EXPECT_EQ(calls(kTaskList)[0].data, (json{{"include_done", true}, {"project", "work"}}));
  ASSERT_EQ(model.tasks.size(), 2u);
  EXPECT_EQ(model.tasks[1]["id"], "2");
  EXPECT_FALSE(model.loading);
}

// A reply that is an object rather than an array clears the tasks instead of keeping the previous
// ones.
TEST_F(BoardModelTest, AReplyThatIsNotAListEmptiesTheBoard) {
  load({task("1", "a")});
  service->reply(kTaskList, json{{"tasks", json::array()}});
  settle(model.Init().commands()[0]);
  EXPECT_TRUE(model.tasks.empty());
}

// Only "buy milk" and "BUY bread" match the case-insensitive search in the three columns. Done and
// archived tasks have no column, and task 6 has no title to match. The active count is 4 (tasks 1,
// 2, 3 and 6), done is 1, and archived is in neither.
TEST_F(BoardModelTest, ColumnsBySearchAndStatus) {
  load({task("1", "buy milk"), task("2", "BUY bread", "in_progress"), task("3", "sell", "on_hold"),
        task("4", "buy done", "done"), task("5", "buy odd", "archived"),
        json{{"id", "6"}, {"status", "pending"}}});
  model.board.searchFilter = "BUY";
  const cmd::board::Columns cols = model.columnTasks();
  ASSERT_EQ(cols[0].size(), 1u);
  EXPECT_EQ(cols[0][0]["id"], "1");
  ASSERT_EQ(cols[1].size(), 1u);
  EXPECT_TRUE(cols[2].empty());
  // The counts ignore the search.
  EXPECT_NE(screen().find("active: 4  done: 1"), std::string::npos);
}

// A failed foreground load keeps the tasks already shown, ends loading and shows the error on
// screen with an "Error: " prefix.
TEST_F(BoardModelTest, ForegroundFailureKeepsTheTasksAndShowsTheError) {
  load({task("1", "a")});
  model.loading = true;
  send(cmd::board::tasksLoadedMsg{{}, "Server error. Try again later.", false});
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(model.tasks.size(), 1u);
  EXPECT_EQ(model.statusMsg, "Server error. Try again later.");
  EXPECT_TRUE(model.statusIsError);
  EXPECT_NE(screen().find("Error: Server error. Try again later."), std::string::npos);
}

// A background error changes nothing. A background success replaces the tasks but leaves the
// status and loading as they were. Only the final foreground result clears both.
TEST_F(BoardModelTest, BackgroundResultsLeaveStatusAndLoadingAlone) {
  load({task("1", "a")});
  model.statusMsg = "Started: a";
  model.loading = true;
  send(cmd::board::tasksLoadedMsg{{}, "connection refused", true});
  EXPECT_EQ(model.tasks.size(), 1u);
  EXPECT_EQ(model.statusMsg, "Started: a");
  EXPECT_TRUE(model.loading);
  send(cmd::board::tasksLoadedMsg{{task("1", "a"), task("2", "b")}, std::nullopt, true});
  EXPECT_EQ(model.tasks.size(), 2u);
  EXPECT_EQ(model.statusMsg, "Started: a");
  EXPECT_TRUE(model.loading);
  send(cmd::board::tasksLoadedMsg{{task("1", "a")}, std::nullopt, false});
  EXPECT_EQ(model.statusMsg, "");
  EXPECT_FALSE(model.loading);
}

// Shrinking to two cards clamps column 0's cursor from 4 to the last index 1 and its offset from 3
// to 0. Column 1 is now empty, so its cursor drops to 0. The column cursor is left alone. An empty
// load shows "No tasks".
TEST_F(BoardModelTest, ShrinkingLoadClampsCursorsAndOffsets) {
  load(tasksIn("pending", 5));
  model.board.rowCursors[0] = 4;
  model.board.scrollOffset[0] = 3;
  model.board.rowCursors[1] = 2;
  model.board.colCursor = 1;
  load(tasksIn("pending", 2), true);
  EXPECT_EQ(model.board.rowCursors[0], 1);
  EXPECT_EQ(model.board.scrollOffset[0], 0);
  EXPECT_EQ(model.board.rowCursors[1], 0);
  EXPECT_EQ(model.board.colCursor, 1);
  load({}, true);
  EXPECT_EQ(model.board.rowCursors[0], 0);
  EXPECT_NE(screen().find("No tasks"), std::string::npos);
}

// A tick on the idle board returns a reload plus the next tick. An open prompt or a running load
// gets only the tick. The detail view gets two work commands, fetching the shown task and the
// list. The description editor (detail cursor 8) again gets only the tick.
TEST_F(BoardModelTest, TickReloadsOnlyWhenNothingIsOpenOrLoading) {
  load({task("1", "a")});
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "[work tick]");

  press("a");
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "tick");
  press("esc");

  model.loading = true;
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "tick");
  model.loading = false;

  openDetail(task("1", "a"));
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "[work work tick]");
  model.detail.detailCursor = 8;
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-desc");
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "tick");
  press("esc");
  EXPECT_EQ(describe(send(cmd::board::refreshTickMsg{})), "[work work tick]");
}

// A background refresh updates the shown task (fetched by its id) and the list, but keeps the
// detail cursor on 5 and the status message as they were.
TEST_F(BoardModelTest, BackgroundRefreshSendsTheHeldTaskAndTheList) {
  service->reply(kTaskGet, task("1", "renamed", "pending", {{"version", 4}}));
  service->reply(kTaskList, json::array({task("1", "renamed")}));
  load({task("1", "a")});
  openDetail(task("1", "a"));
  model.detail.detailCursor = 5;
  model.statusMsg = "Updated: a";
  settle(send(cmd::board::refreshTickMsg{}));
  EXPECT_EQ(calls(kTaskGet)[0].data, (json{{"id", "1"}}));
  EXPECT_EQ((*model.detail.detailTask)["title"], "renamed");
  EXPECT_EQ(model.detail.detailCursor, 5);
  EXPECT_EQ(model.statusMsg, "Updated: a");
  EXPECT_EQ(model.tasks[0]["title"], "renamed");
}

// A background detail for task 2 is dropped while task 1 is shown. A background detail error
// leaves both the view and the status untouched.
TEST_F(BoardModelTest, LateBackgroundDetailForAnotherTaskIsDropped) {
  openDetail(task("1", "shown"));
  send(cmd::board::taskDetailMsg{task("2", "other"), std::nullopt, true, "2"});
  EXPECT_EQ((*model.detail.detailTask)["id"], "1");
  send(cmd::board::taskDetailMsg{json(), "gone", true, "1"});
  EXPECT_EQ((*model.detail.detailTask)["title"], "shown");
  EXPECT_EQ(model.statusMsg, "");
}

// Enter on a card returns a work command and sets loading. The matching foreground reply opens the
// view on field 0. With detailRequest set again, a second reply resets the cursor from 4 back to
// 0.
TEST_F(BoardModelTest, ForegroundDetailOpensTheViewOnTheFirstField) {
  load({task("1", "a")});
  EXPECT_EQ(describe(press("enter")), "work");
  EXPECT_TRUE(model.loading);
  send(cmd::board::taskDetailMsg{task("1", "a"), std::nullopt, false, "1"});
  EXPECT_TRUE(model.detail.detailMode);
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(model.detail.detailCursor, 0);
  model.detail.detailCursor = 4;
  model.detail.detailRequest = "1";
  send(cmd::board::taskDetailMsg{task("1", "a"), std::nullopt, false, "1"});
  EXPECT_EQ(model.detail.detailCursor, 0);
}

// A failed foreground detail leaves the board showing, ends loading and puts the error in the
// status.
TEST_F(BoardModelTest, ForegroundDetailFailureShowsTheErrorWhereTheBoardIs) {
  load({task("1", "a")});
  press("enter");
  send(cmd::board::taskDetailMsg{json(), "Task not found", false, "1"});
  EXPECT_FALSE(model.detail.detailMode);
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(model.statusMsg, "Task not found");
  EXPECT_TRUE(model.statusIsError);
}

// Only the reply whose id matches the latest request opens the view. Leaving the view with esc, or
// opening a prompt, also causes a later reply to be ignored.
TEST_F(BoardModelTest, ForegroundDetailAfterTheUserMovedOnIsDropped) {
  load({task("1", "a"), task("2", "b")});
  press("enter");
  press("j");
  press("enter");
  // The answer for the first card arrives after the second was asked for.
  send(cmd::board::taskDetailMsg{task("1", "a"), std::nullopt, false, "1"});
  EXPECT_FALSE(model.detail.detailMode);
  send(cmd::board::taskDetailMsg{task("2", "b"), std::nullopt, false, "2"});
  EXPECT_TRUE(model.detail.detailMode);
  EXPECT_EQ((*model.detail.detailTask)["id"], "2");

  // A reload after a change, arriving once the user has left the view, does not reopen it.
  send(cmd::board::actionDoneMsg{"Updated: b", false});
  press("esc");
  send(cmd::board::taskDetailMsg{task("2", "b"), std::nullopt, false, "2"});
  EXPECT_FALSE(model.detail.detailMode);

  // Neither does a detail asked for before a prompt was opened.
  press("enter");
  press("a");
  send(cmd::board::taskDetailMsg{task("2", "b"), std::nullopt, false, "2"});
  EXPECT_FALSE(model.detail.detailMode);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "add");
}

// An outcome becomes the status and returns a list reload. From the detail view it returns two
// work commands. An error outcome is flagged and drawn with "Error: ".
TEST_F(BoardModelTest, ActionDoneShowsTheOutcomeAndReloads) {
  load({task("1", "a")});
  EXPECT_EQ(describe(send(cmd::board::actionDoneMsg{"Done: a", false})), "work");
  EXPECT_TRUE(model.loading);
  EXPECT_EQ(model.statusMsg, "Done: a");
  EXPECT_FALSE(model.statusIsError);
  openDetail(task("1", "a"));
  EXPECT_EQ(describe(send(cmd::board::actionDoneMsg{"boom", true})), "[work work]");
  EXPECT_TRUE(model.statusIsError);
  EXPECT_NE(screen().find("Error: boom"), std::string::npos);
}

// The substring after the second-to-last newline is the screen's last line, which holds the
// notice. An empty notice clears it.
TEST_F(BoardModelTest, UpdateNoticeIsShownAndClearedByAnEmptyOne) {
  send(cmd::board::updateCheckMsg{"Update available: 0.1.0 → 0.2.0 — run \"task update\""});
  load({});
  const std::string shown = screen();
  EXPECT_EQ(shown.substr(shown.rfind('\n', shown.size() - 2) + 1),
            "Update available: 0.1.0 → 0.2.0 — run \"task update\"\n");
  send(cmd::board::updateCheckMsg{""});
  EXPECT_EQ(model.updateNotice, "");
}

// The installer runs only when the latest version is non-empty and differs from the current one,
// so the last two calls leave installs at 3. A non-empty install message becomes the notice. An
// install error or an empty message falls back to the "Update available" text.
TEST(BoardUpdateNotice, ByVersionsAndTheInstallOutcome) {
  int installs = 0;
  auto installed = [&] {
    ++installs;
    return outcome::Result<std::string>{"Auto-updated: 0.2.19 → 0.3.0 — restart task to apply", {}};
  };
  auto nothing = [&] {
    ++installs;
    return outcome::Result<std::string>{"", std::nullopt};
  };
  auto broken = [&] {
    ++installs;
    return outcome::Result<std::string>{"", "checksum mismatch"};
  };
  EXPECT_EQ(cmd::board::boardUpdateNotice("0.2.19", "0.3.0", installed),
            "Auto-updated: 0.2.19 → 0.3.0 — restart task to apply");
  EXPECT_EQ(cmd::board::boardUpdateNotice("0.2.19", "0.3.0", broken),
            "Update available: 0.2.19 → 0.3.0 — run \"task update\"");
  EXPECT_EQ(cmd::board::boardUpdateNotice("0.2.19", "0.3.0", nothing),
            "Update available: 0.2.19 → 0.3.0 — run \"task update\"");
  EXPECT_EQ(installs, 3);
  EXPECT_EQ(cmd::board::boardUpdateNotice("0.2.19", "0.2.19", installed), "");
  EXPECT_EQ(cmd::board::boardUpdateNotice("0.2.19", "", installed), "");
  EXPECT_EQ(installs, 3);
}

// q returns a quit command, and the view then draws nothing.
TEST_F(BoardModelTest, QuittingEmptiesTheView) {
  load({task("1", "a")});
  EXPECT_EQ(describe(press("q")), "quit");
  EXPECT_EQ(model.View(), "");
}

}  // namespace
