/*
 * Drives the board's detail view through BoardTest: openDetail puts a task on screen as though it
 * had just loaded, press sends keys to Update, and runWork runs the work a key returns so the fake
 * service records the edit, done or delete call it made. SetUp scripts replies for those actions
 * so a reload after a change finds data. The tests cover the nine-field screen and its styles,
 * cursor limits, stepping status and priority, the prompt of each field, the description editor,
 * and that text shown with visible symbols for control characters is not sent back unless it was
 * edited.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/config/config.h"
#include "cli/internal/tui/text.h"
#include "tests/unit/board_support.h"

namespace {

using boardtest::BoardTest;
using boardtest::describe;
using boardtest::json;
using boardtest::runWork;
using boardtest::task;
using namespace api::actions;

// Every field the view shows is filled; the tags mix text with a number, the description has two
// lines, and version 7 is what detail edits send back.
const json kFull = task("t1", "Write report", "in_progress",
                        {{"priority", "high"},
                         {"assignee", "bo@example.com"},
                         {"assignee_handle", "bo"},
                         {"project", "work"},
                         {"due_date", "2099-12-31"},
                         {"recurrence", "weekly"},
                         {"tags", {"a", 1, "b c"}},
                         {"description", "First line\nsecond line"},
                         {"created_at", "2026-03-01T10:00:00Z"},
                         {"version", 7}});

class BoardDetailTest : public BoardTest {
 protected:
  // Replies for edit, list and get give the reload that follows a change something to read.
  void SetUp() override {
    service->reply(kTaskEdit, task("t1", "Write report"));
    service->reply(kTaskList, json::array());
    service->reply(kTaskGet, kFull);
  }
  // Moves the field cursor directly; the indexes follow the screen order, from Title at 0 through
  // Status, Priority, Assignee, Project, Due, Recurrence and Tags to Description at 8.
  void at(int field) { model.detail.detailCursor = field; }
};

// The numeric tag is left out of "a, b c", the due date shows as month and day, the assignee as
// handle then email, and only the first description line appears on its field.
TEST_F(BoardDetailTest, ScreenListsTheNineFields) {
  openDetail(kFull);
  EXPECT_EQ(screen(),
            "ID: t1\n"
            "Write report\n"
            "\n"
            "> Title:        Write report\n"
            "  Status:       in_progress  enter: on hold\n"
            "  Priority:     high  enter: cycle\n"
            "  Assignee:     @bo (bo@example.com)\n"
            "  Project:      work\n"
            "  Due:          Dec 31\n"
            "  Recurrence:   weekly\n"
            "  Tags:         a, b c\n"
            "  Description:  First line\n"
            "\n"
            "  Created: 2026-03-01T10:00:00Z\n"
            "\n"
            "j/k navigate  enter edit  r rm  esc back  q quit\n");
}

// Missing fields show "-", a missing priority reads as medium and a missing creation time as
// "N/A"; with the cursor on Description the full text is also shown below, each line indented four
// spaces.
TEST_F(BoardDetailTest, EmptyFieldsShowDashesAndDescriptionLinesShowOnItsField) {
  openDetail(task("t2", "", "done"));
  const std::string shown = screen();
  for (const char* line :
       {"  Status:       done\n", "  Priority:     medium  enter: cycle\n", "  Assignee:     -\n",
        "  Due:          -\n", "  Tags:         -\n", "  Description:  -\n", "  Created: N/A\n"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  openDetail(kFull);
  at(8);
  EXPECT_NE(screen().find("Created"), std::string::npos);
  EXPECT_NE(screen().find("> Description:  First line\n\n    First line\n    second line\n\n"),
            std::string::npos);
}

// The cursor mark uses InfoStyle, high priority ErrorStyle, and in_progress WarnStyle.
TEST_F(BoardDetailTest, FieldStylesAndTheCursorMark) {
  openDetail(kFull);
  const std::string view = model.View();
  EXPECT_NE(view.find(ui::InfoStyle.render("> ") + ui::DimStyle.render("Title:       ")),
            std::string::npos);
  EXPECT_NE(view.find(ui::ErrorStyle.render("high") + ui::DimStyle.render("  enter: cycle")),
            std::string::npos);
  EXPECT_NE(view.find(ui::WarnStyle.render("in_progress")), std::string::npos);
  EXPECT_NE(view.find(ui::DimStyle.render("ID: ") + ui::InfoStyle.render("t1")), std::string::npos);
}

// Up to 57 bytes are shown whole and anything longer is cut and followed by "...".
TEST_F(BoardDetailTest, DescriptionPreviewIsCutAfter57Bytes) {
  const std::string fits(57, 'x');
  openDetail(task("t2", "d", "pending", {{"description", fits}}));
  EXPECT_NE(screen().find("Description:  " + fits + "\n"), std::string::npos);
  openDetail(task("t2", "d", "pending", {{"description", fits + "yz"}}));
  EXPECT_NE(screen().find("Description:  " + fits + "...\n"), std::string::npos);
  // Never inside a character: "é" is two bytes, at bytes 56 and 57.
  openDetail(task("t2", "d", "pending", {{"description", std::string(56, 'x') + "éé"}}));
  // Cutting at 57 would split the first "é", so the preview keeps only the 56 x's.
  EXPECT_NE(screen().find("Description:  " + std::string(56, 'x') + "...\n"), std::string::npos);
}

// The hint names the step Enter takes next; done and an unknown status show none.
TEST_F(BoardDetailTest, HintsByStatus) {
  struct Case {
    std::string status;
    std::string hint;
  };
  for (const Case& c : {Case{"pending", "  enter: start"}, Case{"in_progress", "  enter: on hold"},
                        Case{"on_hold", "  enter: done"}, Case{"done", ""}, Case{"odd", ""}}) {
    openDetail(task("t2", "x", c.status));
    EXPECT_NE(screen().find("Status:       " + c.status + c.hint + "\n"), std::string::npos)
        << c.status;
  }
}

// k at the top stays at 0 and twelve j presses stop at 8, the last field; leaving the view keeps
// the board's row cursor where it was.
TEST_F(BoardDetailTest, CursorStopsAtTheEndsAndEscGoesBack) {
  load({task("t1", "a"), task("t3", "b")});
  model.board.rowCursors[0] = 1;
  openDetail(kFull);
  press("k");
  EXPECT_EQ(model.detail.detailCursor, 0);
  for (int i = 0; i < 12; ++i) {
    press("j");
  }
  EXPECT_EQ(model.detail.detailCursor, 8);
  press("backspace");
  EXPECT_FALSE(model.detail.detailMode);
  EXPECT_FALSE(model.detail.detailTask);
  EXPECT_EQ(model.board.rowCursors[0], 1);
  EXPECT_NE(screen().find("Task Board"), std::string::npos);
}

// pending and in_progress move on through an edit with the next status, and on_hold through
// kTaskDone; only the in_progress step carries the task's version.
TEST_F(BoardDetailTest, EnterOnStatusStepsItForward) {
  struct Case {
    std::string status;
    std::string action;
    json data;
  };
  for (const Case& c :
       {Case{"pending", kTaskEdit, {{"id", "t1"}, {"status", "in_progress"}}},
        Case{"in_progress", kTaskEdit, {{"id", "t1"}, {"status", "on_hold"}, {"version", 7}}},
        Case{"on_hold", kTaskDone, {{"id", "t1"}}}}) {
    SCOPED_TRACE(c.status);
    service->clear();
    json shown = kFull;
    shown["status"] = c.status;
    openDetail(shown);
    at(1);
    runWork(press("enter"));
    ASSERT_EQ(service->calls().size(), 1u);
    EXPECT_EQ(service->calls()[0].action, c.action);
    EXPECT_EQ(service->calls()[0].data, c.data);
  }
  json finished = kFull;
  finished["status"] = "done";
  openDetail(finished);
  at(1);
  // A done task has no next step, so Enter asks for no work.
  EXPECT_EQ(describe(press("enter")), "none");
}

// Priority cycles low, medium, high and back to low; an empty, missing or non-text priority goes
// to high, an unknown text sends an empty one, and the version is sent as held, even as text.
TEST_F(BoardDetailTest, EnterOnPriorityCycles) {
  struct Case {
    json priority;
    std::string next;
  };
  for (const Case& c :
       {Case{"low", "medium"}, Case{"medium", "high"}, Case{"high", "low"}, Case{"", "high"},
        Case{json(), "high"}, Case{3, "high"}, Case{"urgent", ""}}) {
    SCOPED_TRACE(c.priority.dump());
    service->clear();
    json shown = task("t1", "Write report", "pending", {{"version", "v9"}});
    if (!c.priority.is_null()) {
      shown["priority"] = c.priority;
    }
    openDetail(shown);
    at(2);
    runWork(press("enter"));
    ASSERT_EQ(calls(kTaskEdit).size(), 1u);
    EXPECT_EQ(calls(kTaskEdit)[0].data,
              (json{{"id", "t1"}, {"priority", c.next}, {"version", "v9"}}));
  }
  // The outcome shows while the task and the list reload; the reload puts the cursor back on
  // Title.
  at(2);
  // One message comes back; sending it shows the outcome and returns the reload, and settle runs
  // that reload until no work is left, moving the cursor to Title and clearing the message.
  const auto outcome = runWork(press("enter"));
  ASSERT_EQ(outcome.size(), 1u);
  const cmd::board::BoardCmd reload = send(outcome[0]);
  EXPECT_EQ(model.statusMsg, "Updated: Write report");
  EXPECT_NE(screen().find("\n\nUpdated: Write report\n\nj/k navigate"), std::string::npos);
  EXPECT_EQ(model.detail.detailCursor, 2);
  settle(reload);
  EXPECT_EQ(model.detail.detailCursor, 0);
  EXPECT_TRUE(model.detail.detailMode);
  EXPECT_EQ(model.statusMsg, "");
}

TEST_F(BoardDetailTest, TitlePromptOpensFilledAndSavesTheTrimmedText) {
  openDetail(kFull);
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
  EXPECT_EQ(model.editTarget, "t1");
  EXPECT_EQ(model.editField, "title");
  EXPECT_EQ(model.input.value(), "Write report");
  // 12 is the length of "Write report", so the cursor sits after its last character.
  EXPECT_EQ(model.input.cursor(), 12);
  EXPECT_EQ(model.input.placeholder(), "New Title ('none' to clear)...");
  EXPECT_NE(screen().find("\nEdit Title: > Write report \n\nenter save  esc cancel\n"),
            std::string::npos);
  press("esc");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_EQ(model.editField, "");
  EXPECT_TRUE(service->calls().empty());

  press("enter");
  press("ctrl+u");
  // ctrl+u empties the prompt, and Enter on an empty title returns no command, so nothing is sent.
  EXPECT_EQ(describe(press("enter")), "none");

  press("enter");
  // " v2 " is typed after the held title, and the trailing blank is trimmed before sending.
  type(" v2 ");
  runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[0].data,
            (json{{"id", "t1"}, {"title", "Write report v2"}, {"version", 7}}));
  EXPECT_EQ(model.editTarget, "");
}

// A collaborator's control characters are drawn as stand-ins, and the prompts open with what
// is drawn; a field saved unchanged sends the held text itself, an edited one what was typed.
TEST_F(BoardDetailTest, AFieldSavedUnchangedSendsTheHeldTextNotItsStandIns) {
  // Title and tag hold a tab and the description a CR LF, all drawn as visible symbols.
  const json held = task(
      "t1", "a\tb", "pending",
      {{"tags", {"x\ty", "none"}}, {"description", "Step 1:\tdo it\r\nStep 2"}, {"version", 3}});
  struct Case {
    int field;
    std::string shown;  // in the prompt or editor
    std::string typed;  // after it; "" leaves it unchanged
    json sent;
  } cases[] = {
      {0, "a\u2409b", "", {{"title", "a\tb"}}},
      {0, "a\u2409b", "!", {{"title", "a\u2409b!"}}},
      {7, "x\u2409y, none", "", {{"tags", {"x\ty", "none"}}}},
      {8, "Step 1:\u2409do it\u240d\nStep 2", "", {{"description", "Step 1:\tdo it\r\nStep 2"}}},
  };
  // Field 8 opens the multi-line editor and saves with ctrl+s; the others use the one-line prompt
  // and Enter. Typing "!" counts as an edit, so the symbol text itself is sent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + c.typed);
    service->clear();
    openDetail(held);
    EXPECT_NE(screen().find("Title:        a\u2409b\n"), std::string::npos) << screen();
    at(c.field);
    press("enter");
    EXPECT_EQ(c.field == 8 ? model.detail.descInput.value() : model.input.value(), c.shown);
    type(c.typed);
    runWork(press(c.field == 8 ? "ctrl+s" : "enter"));
    json sent = c.sent;
    sent.update({{"id", "t1"}, {"version", 3}});
    ASSERT_EQ(calls(kTaskEdit).size(), 1u);
    EXPECT_EQ(calls(kTaskEdit)[0].data, sent);
  }
}

// "none" is sent as typed, not turned into an empty value.
TEST_F(BoardDetailTest, ProjectPromptPassesNoneOn) {
  openDetail(kFull);
  at(4);
  press("enter");
  EXPECT_EQ(model.input.placeholder(), "New Project ('none' to clear)...");
  press("ctrl+u");
  type("none");
  runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "t1"}, {"project", "none"}, {"version", 7}}));
}

// The prompt opens with the text tags joined by ", "; typed text is split on commas, trimmed and
// emptied of blank pieces, so only commas give an empty list, while "none" in any case is sent as
// the text "none".
TEST_F(BoardDetailTest, TagsPromptSplitsTrimsAndDropsEmptyPieces) {
  struct Case {
    std::string typed;
    json sent;
  };
  for (const Case& c : {Case{" a ,, b c ,", json{"a", "b c"}}, Case{" , ,", json::array()},
                        Case{"NONE", "none"}, Case{"x", json{"x"}}}) {
    SCOPED_TRACE(c.typed);
    service->clear();
    openDetail(kFull);
    at(7);
    press("enter");
    EXPECT_EQ(model.input.value(), "a, b c");
    EXPECT_EQ(model.input.placeholder(), "Tags (comma-separated, 'none' to clear)...");
    press("ctrl+u");
    type(c.typed);
    runWork(press("enter"));
    ASSERT_EQ(calls(kTaskEdit).size(), 1u);
    EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "t1"}, {"tags", c.sent}, {"version", 7}}));
  }
}

// Aliases match whatever the case ("Bob" finds bob), "me" becomes the signed-in email, and "none"
// or a full email pass as typed; this task holds no version and none is sent.
TEST_F(BoardDetailTest, AssigneeWithoutProjectIsTypedAndResolvedThroughAliases) {
  cfg.Aliases["bob"] = "robert@example.com";
  struct Case {
    std::string typed;
    std::string sent;
  };
  for (const Case& c : {Case{"Bob", "robert@example.com"}, Case{"me", "me@example.com"},
                        Case{"none", "none"}, Case{"zed@example.com", "zed@example.com"}}) {
    SCOPED_TRACE(c.typed);
    service->clear();
    openDetail(task("t1", "x", "pending", {{"assignee", "old@example.com"}}));
    at(3);
    // Enter only opens the typed prompt here, so no work is returned.
    EXPECT_EQ(describe(press("enter")), "none");
    EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
    EXPECT_EQ(model.input.value(), "old@example.com");
    EXPECT_EQ(model.input.placeholder(), "Assignee email ('none' to clear)...");
    press("ctrl+u");
    type(c.typed);
    runWork(press("enter"));
    EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "t1"}, {"assignee", c.sent}}));
  }
}

// The editor is 40 wide in a 30-column terminal and 114 in a 120-column one; Enter in it adds a
// line, ctrl+s saves, esc leaves without sending, and an emptied description is sent as "none".
TEST_F(BoardDetailTest, DescriptionEditorSavesWithCtrlS) {
  resize(30, 40);
  openDetail(kFull);
  at(8);
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-desc");
  EXPECT_EQ(model.detail.descInput.width(), 40);
  EXPECT_EQ(model.detail.descInput.value(), "First line\nsecond line");
  const std::vector<std::string> shown = tui::splitLines(screen());
  const auto title = std::find(shown.begin(), shown.end(), "Edit Description:");
  ASSERT_NE(title, shown.end());
  // At least ten lines from the heading on are needed, since the key hint is checked eight lines
  // below it after a blank line.
  ASSERT_GE(shown.end() - title, 10);
  EXPECT_EQ(*(title + 7), "");
  EXPECT_EQ(*(title + 8), "ctrl+s save  esc cancel");
  press("enter");
  type("third");
  EXPECT_EQ(model.detail.descInput.value(), "First line\nsecond line\nthird");
  runWork(press("ctrl+s"));
  EXPECT_EQ(
      calls(kTaskEdit)[0].data,
      (json{{"id", "t1"}, {"description", "First line\nsecond line\nthird"}, {"version", 7}}));
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");

  resize(120, 40);
  press("enter");
  EXPECT_EQ(model.detail.descInput.width(), 114);
  press("esc");
  EXPECT_EQ(calls(kTaskEdit).size(), 1u);
  press("enter");
  // Thirty backspaces are more than the held description's length, so the editor is empty when
  // saved.
  for (int i = 0; i < 30; ++i) {
    press("backspace");
  }
  runWork(press("ctrl+s"));
  EXPECT_EQ(calls(kTaskEdit)[1].data,
            (json{{"id", "t1"}, {"description", "none"}, {"version", 7}}));
}

// r sends the delete at once; the view stays open while the outcome is still unsent, and ctrl+c
// quits, after which View draws nothing.
TEST_F(BoardDetailTest, RemoveAndQuitFromTheDetailView) {
  openDetail(kFull);
  runWork(press("r"));
  EXPECT_EQ(calls(kTaskDelete)[0].data, (json{{"id", "t1"}}));
  EXPECT_TRUE(model.detail.detailMode);
  EXPECT_EQ(describe(press("ctrl+c")), "quit");
  EXPECT_EQ(model.View(), "");
}

// An edit made from the board's own prompt sends no version even though the task holds one, unlike
// edits from the detail view.
TEST_F(BoardDetailTest, ABoardEditSendsNoVersion) {
  load({task("t1", "a", "pending", {{"version", 3}})});
  press("e");
  type("title");
  press("enter");
  type("b");
  runWork(press("enter"));
  EXPECT_EQ(calls(kTaskEdit)[0].data, (json{{"id", "t1"}, {"title", "b"}}));
}

}  // namespace
