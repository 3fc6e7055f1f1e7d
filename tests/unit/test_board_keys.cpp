/*
 * Drives the board's key handling through the BoardTest fixture: press feeds one key to the model
 * and returns the BoardCmd it produced, type fills the open prompt, and the stubbed service
 * records every request so each test can compare the JSON it was sent. describe summarises a
 * command as "none", "work", "tick", "quit" or a bracketed list. runWork returns the messages a
 * command yields. settle is used where the test then checks the state left after the follow-up
 * reload. The fixture's three tasks put two cards in the first column, one in the second and none
 * in the third.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/dates/dates.h"
#include "tests/unit/board_support.h"

namespace {

using boardtest::BoardTest;
using boardtest::describe;
using boardtest::json;
using boardtest::task;
using boardtest::tasksIn;
using namespace api::actions;

class BoardKeysTest : public BoardTest {
 protected:
  // Reloads caused by actions get an empty list back. The three loaded tasks fill pending with p1
  // and p2 and in_progress with i1, which leaves the on-hold column (index 2) empty.
  void SetUp() override {
    service->reply(kTaskList, json::array());
    load({task("p1", "first"), task("p2", "second"), task("i1", "busy", "in_progress")});
  }
};

// Column moves clamp at 0 and 2: h on the first column and l on the last change nothing. "L" and
// "alt+h" are not column keys, so the cursor stays on 1.
TEST_F(BoardKeysTest, ColumnsStopAtTheEdges) {
  press("h");
  EXPECT_EQ(model.board.colCursor, 0);
  press("l");
  press("right");
  EXPECT_EQ(model.board.colCursor, 2);
  press("l");
  EXPECT_EQ(model.board.colCursor, 2);
  press("left");
  EXPECT_EQ(model.board.colCursor, 1);
  press("L");
  press("alt+h");
  EXPECT_EQ(model.board.colCursor, 1);
}

// Each column has its own row cursor in rowCursors. Column 0 holds two cards, so j then down stops
// at 1. Column 1 holds one card, so j leaves it at 0. Coming back with h finds column 0 still on
// 1. The empty column 2 stays at 0.
TEST_F(BoardKeysTest, RowsStopAtTheEndsAndEachColumnKeepsItsOwn) {
  press("k");
  EXPECT_EQ(model.board.rowCursors[0], 0);
  press("j");
  press("down");
  EXPECT_EQ(model.board.rowCursors[0], 1);
  press("l");
  press("j");
  EXPECT_EQ(model.board.rowCursors[1], 0);
  press("h");
  EXPECT_EQ(model.board.rowCursors[0], 1);
  press("up");
  EXPECT_EQ(model.board.rowCursors[0], 0);
  press("l");
  press("l");
  press("j");
  EXPECT_EQ(model.board.rowCursors[2], 0);
}

// Ten pending cards are more than the visible window V. With V = 3, three j presses put the cursor
// on 3, and the offset becomes 3 - 3 + 1 = 1 so the cursor is the window's last row. Going back up
// to 0 pulls the offset back to 0.
TEST_F(BoardKeysTest, ScrollFollowsTheCursorWithinAWindowSetByHeight) {
  load(tasksIn("pending", 10));
  resize(80, 20);  // V = 3
  for (int i = 0; i < 3; ++i) {
    press("j");
  }
  EXPECT_EQ(model.board.rowCursors[0], 3);
  EXPECT_EQ(model.board.scrollOffset[0], 1);
  for (int i = 0; i < 3; ++i) {
    press("k");
  }
  EXPECT_EQ(model.board.scrollOffset[0], 0);

  // From cursor 0 with V = 1, j moves to row 1, and the window must start there, so the offset is
  // 1.
  resize(80, 10);  // V = 1
  press("j");
  EXPECT_EQ(model.board.scrollOffset[0], 1);
  resize(80, 3);  // height - 8 below 4: taken as 5, V = 1
  // The next j moves to row 2, and with V still 1 the offset follows to 2.
  press("j");
  EXPECT_EQ(model.board.scrollOffset[0], 2);
}

// The add carries the board's project filter and a medium priority. Because the column under the
// cursor is on hold, the task created with id n1 is then moved there by an edit. One list reload
// follows.
TEST_F(BoardKeysTest, AddInOnHoldCreatesThenMoves) {
  service->reply(kTaskAdd, task("n1", "Call Bob"));
  service->reply(kTaskEdit, task("n1", "Call Bob", "on_hold"));
  model.board.projectFilter = "home";
  press("l");
  press("l");
  press("a");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "add");
  EXPECT_NE(screen().find("Add task: > Task title..."), std::string::npos);
  type("Call Bob");
  settle(press("enter"));
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  ASSERT_EQ(calls(kTaskAdd).size(), 1u);
  EXPECT_EQ(calls(kTaskAdd)[0].data,
            (json{{"title", "Call Bob"}, {"priority", "medium"}, {"project", "home"}}));
  ASSERT_EQ(calls(kTaskEdit).size(), 1u);
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "n1"}, {"status", "on_hold"}}));
  // The confirmation is cleared by the reload that follows it.
  EXPECT_EQ(calls(kTaskList).size(), 1u);
  EXPECT_EQ(model.statusMsg, "");
}

// Adding from the in_progress column needs a move after the create. When that move fails, the only
// message is the move's error, flagged as an error, even though the add itself worked. Once the
// move succeeds, the message names the title and the id the service returned.
TEST_F(BoardKeysTest, AddOutcomeAndItsFailedMove) {
  service->reply(kTaskAdd, task("n1", "Call Bob"));
  service->fail(kTaskEdit, "Task not found");
  press("l");
  press("a");
  type("Call Bob");
  const auto messages = boardtest::runWork(press("enter"));
  ASSERT_EQ(messages.size(), 1u);
  const auto& done = std::get<cmd::board::actionDoneMsg>(messages[0]);
  EXPECT_EQ(done.msg, "Task not found");
  EXPECT_TRUE(done.isErr);

  // The edit reply is swapped so the second add's move succeeds. The cursor is still on column 1.
  service->reply(kTaskEdit, task("n1", "Call Bob"));
  press("a");
  type("Call Bob");
  const auto added = boardtest::runWork(press("enter"));
  EXPECT_EQ(std::get<cmd::board::actionDoneMsg>(added[0]).msg, "Added: Call Bob (n1)");
}

// A title made only of spaces counts as empty: enter yields no command and closes the prompt.
TEST_F(BoardKeysTest, EmptyAddSendsNothing) {
  press("a");
  type("   ");
  EXPECT_EQ(describe(press("enter")), "none");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
}

// While a prompt is open, "q" is typed as text and ctrl+c neither quits nor yields a command. Only
// esc leaves the prompt.
TEST_F(BoardKeysTest, PromptTakesQAndIgnoresCtrlC) {
  press("a");
  press("q");
  EXPECT_EQ(describe(press("ctrl+c")), "none");
  EXPECT_FALSE(model.quitting);
  EXPECT_EQ(model.input.value(), "q");
  press("esc");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
}

// j selects p2, the second pending card. Start sends a status edit, done sends only the id, and
// remove sends only the id. The remove message names the id, while the other two name the title.
TEST_F(BoardKeysTest, StartDoneRemoveActOnTheSelectedTask) {
  service->reply(kTaskEdit, task("p2", "second", "in_progress"));
  service->reply(kTaskDone, task("p2", "second", "done"));
  press("j");
  auto started = boardtest::runWork(press("s"));
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "p2"}, {"status", "in_progress"}}));
  EXPECT_EQ(std::get<cmd::board::actionDoneMsg>(started[0]).msg, "Started: second");
  auto done = boardtest::runWork(press("d"));
  EXPECT_EQ(calls(kTaskDone)[0].data, (json{{"id", "p2"}}));
  EXPECT_EQ(std::get<cmd::board::actionDoneMsg>(done[0]).msg, "Done: second");
  auto removed = boardtest::runWork(press("r"));
  EXPECT_EQ(calls(kTaskDelete)[0].data, (json{{"id", "p2"}}));
  EXPECT_EQ(std::get<cmd::board::actionDoneMsg>(removed[0]).msg, "Removed: p2");
}

// Column 2 has no cards, so every task key yields no command, opens no prompt and sends no request
// at all.
TEST_F(BoardKeysTest, TaskKeysDoNothingOnAnEmptyColumn) {
  press("l");
  press("l");
  for (const char* name : {"enter", "s", "d", "e", "r"}) {
    EXPECT_EQ(describe(press(name)), "none") << name;
  }
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_TRUE(service->calls().empty());
}

// e records the selected card's id in editTarget before asking for the field. The short field name
// "desc" becomes the task field "description" in the edit data.
TEST_F(BoardKeysTest, EditAsksForAFieldThenAValue) {
  service->reply(kTaskEdit, task("p1", "first"));
  press("e");
  EXPECT_EQ(model.editTarget, "p1");
  EXPECT_NE(screen().find("Edit field: > Field (title/priority/project/desc)..."),
            std::string::npos);
  type("desc");
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "edit");
  EXPECT_EQ(model.editField, "desc");
  EXPECT_NE(screen().find("Edit desc: > New desc..."), std::string::npos);
  type("more words");
  auto done = boardtest::runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "p1"}, {"description", "more words"}}));
  EXPECT_EQ(std::get<cmd::board::actionDoneMsg>(done[0]).msg, "Updated: first");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
}

// service->clear() resets the recorded calls, so each case sees exactly one edit. "every" maps to
// recurrence and "due" to due_date. The value "none" is passed through unchanged for every field,
// including due.
TEST_F(BoardKeysTest, EditFieldNamesMapToTaskFields) {
  struct Case {
    std::string name;
    std::string field;
  };
  for (const Case& c :
       {Case{"title", "title"}, Case{"priority", "priority"}, Case{"project", "project"},
        Case{"desc", "description"}, Case{"every", "recurrence"}, Case{"due", "due_date"}}) {
    SCOPED_TRACE(c.name);
    service->clear();
    press("e");
    type(c.name);
    press("enter");
    type("none");
    boardtest::runWork(press("enter"));
    ASSERT_EQ(calls(kTaskEdit).size(), 1u);
    EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "p1"}, {c.field, "none"}}));
  }
}

// Field names match exactly, so a capitalised "Title", an unknown "tags" and an empty name are all
// refused. The prompt closes and an error status lists the accepted names.
TEST_F(BoardKeysTest, EditRefusesUnknownFieldNames) {
  for (const char* name : {"Title", "tags", ""}) {
    press("e");
    type(name);
    press("enter");
    EXPECT_EQ(cmd::board::modeName(model.inputMode), "") << name;
    EXPECT_EQ(model.statusMsg, "Field must be: title, priority, project, desc, due, every");
    EXPECT_TRUE(model.statusIsError);
  }
}

// "+0d" resolves to today's ISO date. "none" is recognised whatever its case but is sent as typed.
// Text that is not a date yields no command and shows the accepted forms as an error.
TEST_F(BoardKeysTest, EditDueParsesTheDateUnlessItIsNone) {
  const dates::Date today = dates::localToday();
  press("e");
  type("due");
  press("enter");
  type("+0d");
  boardtest::runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "p1"}, {"due_date", dates::isoDate(today)}}));

  press("e");
  type("due");
  press("enter");
  type("NoNe");
  boardtest::runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[1].data, (json{{"id", "p1"}, {"due_date", "NoNe"}}));

  press("e");
  type("due");
  press("enter");
  type("someday");
  EXPECT_EQ(describe(press("enter")), "none");
  EXPECT_EQ(model.statusMsg,
            "invalid date: someday (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, "
            "+1m)");
  EXPECT_TRUE(model.statusIsError);
}

// The search is applied locally, so enter sends nothing. It resets the column's row cursor to 0
// and matches case-insensitively: "SEC" finds only "second". The "/" hint is drawn in InfoStyle
// while a search is active. Pressing "/" then clears the search instead of opening the prompt, and
// the hint goes back to DimStyle.
TEST_F(BoardKeysTest, SearchFiltersAtOnceAndSlashClearsIt) {
  model.board.rowCursors[0] = 1;
  press("/");
  EXPECT_NE(screen().find("Search: > Search tasks..."), std::string::npos);
  type("SEC");
  EXPECT_EQ(describe(press("enter")), "none");
  EXPECT_EQ(model.board.searchFilter, "SEC");
  EXPECT_EQ(model.board.rowCursors[0], 0);
  EXPECT_NE(screen().find("Task Board  search: SEC"), std::string::npos);
  EXPECT_NE(model.View().find(ui::InfoStyle.render("/") + " search"), std::string::npos);
  ASSERT_EQ(model.columnTasks()[0].size(), 1u);
  EXPECT_EQ(describe(press("/")), "none");
  EXPECT_EQ(model.board.searchFilter, "");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_NE(model.View().find(ui::DimStyle.render("/") + " search"), std::string::npos);
}

// The typed project is trimmed, and setting it clears any search. The reload always asks for done
// tasks too. Blank input drops the project key from the request.
TEST_F(BoardKeysTest, ProjectFilterReloadsWithTheProject) {
  model.board.searchFilter = "x";
  press("p");
  EXPECT_NE(screen().find("Filter: > Project filter (blank to clear)..."), std::string::npos);
  type(" work ");
  settle(press("enter"));
  EXPECT_EQ(model.board.projectFilter, "work");
  EXPECT_EQ(model.board.searchFilter, "");
  EXPECT_EQ(calls(kTaskList).back().data, (json{{"include_done", true}, {"project", "work"}}));
  press("p");
  settle(press("enter"));
  EXPECT_EQ(calls(kTaskList).back().data, (json{{"include_done", true}}));
}

// m flips mineFilter, clears the search, marks loading, shows a non-error confirmation and returns
// the reload command. The reload asks for tasks assigned to the configured email. Once it
// completes, the confirmation is gone. A second m turns the filter off.
TEST_F(BoardKeysTest, MineTogglesWithAConfirmationAndReloads) {
  model.board.searchFilter = "x";
  const cmd::board::BoardCmd reload = press("m");
  EXPECT_EQ(describe(reload), "work");
  EXPECT_TRUE(model.board.mineFilter);
  EXPECT_TRUE(model.loading);
  EXPECT_EQ(model.board.searchFilter, "");
  EXPECT_EQ(model.statusMsg, "Showing my tasks");
  EXPECT_FALSE(model.statusIsError);
  EXPECT_NE(model.View().find(ui::InfoStyle.render("m") + " mine"), std::string::npos);
  settle(reload);
  EXPECT_EQ(calls(kTaskList).back().data,
            (json{{"include_done", true}, {"assignee", "me@example.com"}}));
  EXPECT_EQ(model.statusMsg, "");
  press("m");
  EXPECT_FALSE(model.board.mineFilter);
  EXPECT_EQ(model.statusMsg, "Showing all tasks");
}

// With no configured email the filter still turns on, but the request carries no assignee, so
// every task loads.
TEST_F(BoardKeysTest, MineWithoutAnEmailStillLoadsEverything) {
  cfg.Email.clear();
  settle(press("m"));
  EXPECT_TRUE(model.board.mineFilter);
  EXPECT_EQ(calls(kTaskList).back().data, (json{{"include_done", true}}));
}

// The help line is preceded by a blank line and ends the screen with a newline.
TEST_F(BoardKeysTest, HelpLine) {
  const std::string shown = screen();
  EXPECT_NE(
      shown.find("\n\nh/l column  j/k task  enter detail  a add  s start  d done  e edit  r rm  "
                 "p filter  / search  m mine  q quit\n"),
      std::string::npos);
}

}  // namespace
