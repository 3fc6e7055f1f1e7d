/*
 * Checks the date arithmetic and month grid behind the due-date calendar, then the detail view's
 * pickers, opened with enter on a field row: due date (row 5), recurrence (row 6) and assignee
 * (row 3). The assignee picker first asks the service for the project's members. Each picker ends
 * in one task edit, which carries the task's version when the task has one, or in a cancel that
 * sends nothing. Late member lists are matched against the current task and mode before they may
 * open the picker.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/board/calendar.h"
#include "cli/internal/tui/text.h"
#include "tests/unit/board_support.h"

namespace {

using boardtest::BoardTest;
using boardtest::describe;
using boardtest::json;
using boardtest::runWork;
using boardtest::task;
using dates::Date;
using namespace api::actions;

// l/right and h/left move one day, j/down and k/up move seven, and ] and [ move a month, clamping
// the day to the month's length: Jan 31 becomes Feb 28, or Feb 29 in 2028. 1900 is not a leap year
// and 2000 is. Any other key yields nullopt.
TEST(BoardCalendar, MovesAcrossMonthAndYearEnds) {
  struct Case {
    Date from;
    std::string key;
    Date to;
  };
  const Case cases[] = {
      {{2026, 1, 31}, "l", {2026, 2, 1}},  {{2026, 1, 31}, "right", {2026, 2, 1}},
      {{2026, 1, 31}, "]", {2026, 2, 28}}, {{2028, 1, 31}, "]", {2028, 2, 29}},
      {{2026, 1, 31}, "j", {2026, 2, 7}},  {{2026, 1, 31}, "down", {2026, 2, 7}},
      {{2026, 3, 3}, "k", {2026, 2, 24}},  {{2028, 3, 3}, "up", {2028, 2, 25}},
      {{2026, 1, 1}, "h", {2025, 12, 31}}, {{2026, 1, 1}, "left", {2025, 12, 31}},
      {{2026, 1, 1}, "[", {2025, 12, 1}},  {{2025, 12, 31}, "l", {2026, 1, 1}},
      {{2025, 12, 28}, "j", {2026, 1, 4}}, {{2026, 3, 31}, "[", {2026, 2, 28}},
      {{2026, 3, 10}, "k", {2026, 3, 3}},  {{2026, 3, 10}, "h", {2026, 3, 9}},
      {{1900, 3, 1}, "h", {1900, 2, 28}},  {{2000, 3, 1}, "h", {2000, 2, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(dates::isoDate(c.from) + " " + c.key);
    EXPECT_EQ(cmd::board::calendarMove(c.from, c.key), c.to);
  }
  EXPECT_EQ(cmd::board::calendarMove({2026, 1, 1}, "x"), std::nullopt);
}

// The first argument is the cursor and the second is today. Weeks start on Monday, so March 2026,
// whose 1st is a Sunday, needs six rows. Each day cell carries a trailing space, and the last row
// stops after day 31.
TEST(BoardCalendar, MonthStartingOnSundayNeedsSixRows) {
  const std::string block =
      ui::stripEscapes(cmd::board::renderCalendar({2026, 3, 5}, {2026, 3, 10}));
  EXPECT_EQ(block,
            "       March 2026\n"
            "  Mo Tu We Th Fr Sa Su\n"
            "                     1 \n"
            "   2  3  4  5  6  7  8 \n"
            "   9 10 11 12 13 14 15 \n"
            "  16 17 18 19 20 21 22 \n"
            "  23 24 25 26 27 28 29 \n"
            "  30 31 \n");
}

// A month that fills its last row ends with a single newline and no empty row.
TEST(BoardCalendar, MonthEndingARowEndsWithOneLineBreak) {
  // February 2027 starts on a Monday and has 28 days: four full rows.
  const std::string block =
      ui::stripEscapes(cmd::board::renderCalendar({2027, 2, 1}, {2026, 1, 1}));
  EXPECT_EQ(block,
            "     February 2027\n"
            "  Mo Tu We Th Fr Sa Su\n"
            "   1  2  3  4  5  6  7 \n"
            "   8  9 10 11 12 13 14 \n"
            "  15 16 17 18 19 20 21 \n"
            "  22 23 24 25 26 27 28 \n");
}

// Colour is a global setting, so it is switched on for this test and restored at the end. The
// cursor day is drawn in cyan-bold-reverse, today in WarnStyle, day 9 (before today) dim, and day
// 11 plain.
TEST(BoardCalendar, DayStyles) {
  const bool before = ui::colorEnabled();
  ui::setColorEnabled(true);
  const ui::Style cursor = ui::Style().foreground(14).bold().reverse();
  std::string block = cmd::board::renderCalendar({2026, 3, 5}, {2026, 3, 10});
  EXPECT_NE(block.find(cursor.render(" 5") + " "), std::string::npos);
  EXPECT_NE(block.find(ui::WarnStyle.render("10") + " "), std::string::npos);
  EXPECT_NE(block.find(ui::DimStyle.render(" 9") + " "), std::string::npos);
  EXPECT_NE(block.find(" 11 "), std::string::npos);
  EXPECT_NE(block.find(ui::BoldStyle.render("March 2026")), std::string::npos);
  // The cursor wins over today.
  block = cmd::board::renderCalendar({2026, 3, 10}, {2026, 3, 10});
  EXPECT_NE(block.find(cursor.render("10")), std::string::npos);
  EXPECT_EQ(block.find(ui::WarnStyle.render("10")), std::string::npos);
  ui::setColorEnabled(before);
}

// openOn opens the detail view on t1 with the extra fields merged in, puts the cursor on the given
// field row and presses enter. lastEdit returns the data of the most recent edit.
class BoardPickersTest : public BoardTest {
 protected:
  void SetUp() override {
    service->reply(kTaskEdit, task("t1", "Plan"));
    service->reply(kTaskList, json::array());
  }
  void openOn(json extra, int field) {
    openDetail(task("t1", "Plan", "pending", std::move(extra)));
    model.detail.detailCursor = field;
    press("enter");
  }
  json lastEdit() const { return calls(kTaskEdit).back().data; }
};

// The calendar starts on the stored due date. j (+7) gives the 10th, and two l presses give the
// 12th. Enter sends that ISO date with the task's version, closes the picker and clears
// editTarget.
TEST_F(BoardPickersTest, DatePickerStartsOnTheDueDateAndSendsTheChosenDay) {
  openOn({{"due_date", "2026-03-03"}, {"version", 2}}, 5);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-cal");
  EXPECT_EQ(model.editField, "due_date");
  EXPECT_EQ((Date{model.picker.calYear, model.picker.calMonth, model.picker.calDay}),
            (Date{2026, 3, 3}));
  press("j");
  press("l");
  press("l");
  EXPECT_EQ(model.picker.calDay, 12);
  EXPECT_NE(screen().find("\n  Selected: 2026-03-12\n\narrows navigate  [/] month  t today  "
                          "enter select  x clear  esc cancel\n"),
            std::string::npos);
  EXPECT_NE(screen().find("\n\n       March 2026\n  Mo Tu We Th Fr Sa Su\n"), std::string::npos);
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"due_date", "2026-03-12"}, {"version", 2}}));
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_EQ(model.editTarget, "");
}

// A due date that does not parse starts the calendar on today, and t returns there after ] moved a
// month on. x sends "none", and backspace clears the same way (the second edit). q is ignored
// inside the calendar, and esc closes it without a request.
TEST_F(BoardPickersTest, DatePickerStartsTodayWithoutADateAndClearsOrCancels) {
  const Date today = dates::localToday();
  openOn({{"due_date", "next week"}}, 5);
  EXPECT_EQ((Date{model.picker.calYear, model.picker.calMonth, model.picker.calDay}), today);
  press("]");
  press("t");
  EXPECT_EQ((Date{model.picker.calYear, model.picker.calMonth, model.picker.calDay}), today);
  runWork(press("x"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"due_date", "none"}}));
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");

  press("enter");
  runWork(press("backspace"));
  EXPECT_EQ(calls(kTaskEdit).size(), 2u);
  press("enter");
  press("q");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-cal");
  EXPECT_EQ(describe(press("esc")), "none");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_EQ(calls(kTaskEdit).size(), 2u);
}

// Row 4 is Monthly and gets marked current. A missing recurrence starts on Custom... (row 9) with
// no mark. An unlisted text and "none" both start on row 0 with no mark.
TEST_F(BoardPickersTest, RecurrencePickerStartsOnTheCurrentRow) {
  struct Case {
    json recurrence;
    int row;
    std::string marked;  // the row marked " (current)", if any
  };
  for (const Case& c : {Case{"monthly", 4, "Monthly"}, Case{json(), 9, ""},
                        Case{"every 5 days", 0, ""}, Case{"none", 0, ""}}) {
    SCOPED_TRACE(c.recurrence.dump());
    json extra = json::object();
    if (!c.recurrence.is_null()) {
      extra["recurrence"] = c.recurrence;
    }
    openOn(extra, 6);
    EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-recur");
    EXPECT_EQ(model.picker.recurrCursor, c.row);
    const std::string shown = screen();
    const size_t marks = shown.find(" (current)");
    if (c.marked.empty()) {
      EXPECT_EQ(marks, std::string::npos);
    } else {
      EXPECT_NE(shown.find(c.marked + " (current)\n"), std::string::npos);
    }
    press("esc");
  }
}

// k and up clamp at row 0. Three downward moves reach row 3, and its label is sent in lower case
// with the version.
TEST_F(BoardPickersTest, RecurrencePickerScreenAndChoice) {
  openOn({{"recurrence", "weekly"}, {"version", 1}}, 6);
  EXPECT_NE(screen().find("\n\nRecurrence:\n"
                          "  None\n"
                          "  Daily\n"
                          "> Weekly (current)\n"
                          "  Every 2 weeks\n"
                          "  Monthly\n"
                          "  Every 2 months\n"
                          "  Every 3 months\n"
                          "  Every 6 months\n"
                          "  Yearly\n"
                          "  Custom...\n"
                          "\n"
                          "j/k navigate  enter select  esc cancel\n"),
            std::string::npos)
      << screen();
  press("k");
  press("k");
  press("up");
  EXPECT_EQ(model.picker.recurrCursor, 0);
  press("down");
  press("j");
  press("j");
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"recurrence", "every 2 weeks"}, {"version", 1}}));
}

// With no recurrence the picker starts on Custom..., the last row, so j stays at 9. Custom opens a
// typed prompt, and an empty submission sends "none".
TEST_F(BoardPickersTest, CustomRecurrenceIsTypedAndEmptyMeansNone) {
  openOn(json::object(), 6);
  press("j");
  EXPECT_EQ(model.picker.recurrCursor, 9);
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
  EXPECT_EQ(model.editField, "recurrence");
  EXPECT_EQ(model.editTarget, "t1");
  EXPECT_EQ(model.input.placeholder(), "Recurrence (e.g. every 5 days)...");
  EXPECT_NE(screen().find("Edit Recurrence: > "), std::string::npos);
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"recurrence", "none"}}));

  // The two enter presses reopen the picker and choose Custom... again.
  press("enter");
  press("enter");
  type("every 5 days");
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"recurrence", "every 5 days"}}));
}

// Rows always start with None and end with Other.... Entries that are not objects are skipped. A
// label shows @handle, (email) and [role], leaving out empty parts, and the row's value is the
// email, or the handle when there is none. An empty reply gives only the two fixed rows.
TEST(BoardMembers, RowsFromTheReply) {
  const json reply = {{"members",
                       {{{"email", "ana@example.com"}, {"handle", "ana"}, {"role", "owner"}},
                        {{"email", "bo@example.com"}, {"handle", ""}, {"role", ""}},
                        "junk",
                        {{"email", "cy@example.com"}, {"role", "member"}},
                        {{"handle", "dee"}, {"role", "member"}}}},
                      {"invites", json::array()}};
  const std::vector<cmd::board::memberOption> expected = {
      {"None (unassign)", "none", "none"},
      {"@ana (ana@example.com) [owner]", "ana@example.com", "member"},
      {"bo@example.com", "bo@example.com", "member"},
      {"cy@example.com [member]", "cy@example.com", "member"},
      {"@dee [member]", "dee", "member"},
      {"Other...", "", "other"},
  };
  EXPECT_EQ(cmd::board::memberRows(reply), expected);
  EXPECT_EQ(cmd::board::memberRows(json::array()).size(), 2u);

  // Labels are drawn harmless; the address chosen is sent as the service gave it.
  const json hostile = {
      {"members",
       {{{"email", "e\x1b[2J@example.com"}, {"handle", "h\u202E"}, {"role", "mem\rber"}}}}};
  EXPECT_EQ(cmd::board::memberRows(hostile)[1],
            (cmd::board::memberOption{"@h\u202E\u202C (e\u241b[2J@example.com) [mem\u240dber]",
                                      "e\x1b[2J@example.com", "member"}));
}

// Enter on the assignee row returns a request and sets loading, but the picker opens only when the
// list arrives. The list is asked for by project id. The picker starts on the current assignee
// (row 2), marked current, and k picks ana, sent with the version.
TEST_F(BoardPickersTest, MemberPickerOpensOnTheAssigneeAndSendsTheChoice) {
  service->reply(kProjectMembers,
                 {{"members",
                   {{{"email", "ana@example.com"}, {"handle", "ana"}, {"role", "owner"}},
                    {{"email", "bo@example.com"}, {"handle", "bo"}, {"role", "member"}}}}});
  openDetail(task("t1", "Plan", "pending",
                  {{"project", "work"}, {"assignee", "bo@example.com"}, {"version", 5}}));
  model.detail.detailCursor = 3;
  const cmd::board::BoardCmd request = press("enter");
  EXPECT_TRUE(model.loading);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  settle(request);
  EXPECT_EQ(calls(kProjectMembers)[0].data, (json{{"id", "work"}}));
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-member");
  EXPECT_EQ(model.picker.memberCursor, 2);
  EXPECT_NE(screen().find("\n\nAssignee:\n"
                          "  None (unassign)\n"
                          "  @ana (ana@example.com) [owner]\n"
                          "> @bo (bo@example.com) [member] (current)\n"
                          "  Other...\n"
                          "\n"
                          "j/k navigate  enter select  esc cancel\n"),
            std::string::npos)
      << screen();
  press("k");
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"assignee", "ana@example.com"}, {"version", 5}}));
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
}

// An unassigned task starts on Other..., the last of three rows, so j stays on 2 and no row is
// marked current. Other opens a prompt where the alias "boss" is resolved through cfg.Aliases.
// Next, an empty member list leaves None and Other, and two k presses pick None, which sends
// "none".
TEST_F(BoardPickersTest, MemberPickerNoneAndOther) {
  cfg.Aliases["boss"] = "ana@example.com";
  openDetail(task("t1", "Plan", "pending", {{"project", "work"}}));
  model.detail.detailCursor = 3;
  press("enter");
  send(cmd::board::membersLoadedMsg{
      cmd::board::memberRows({{"members", {{{"email", "ana@example.com"}}}}}), std::nullopt, "t1"});
  // Unassigned: the picker starts on Other..., and no row is current.
  EXPECT_EQ(model.picker.memberCursor, 2);
  EXPECT_EQ(screen().find(" (current)"), std::string::npos);
  press("j");
  EXPECT_EQ(model.picker.memberCursor, 2);
  press("enter");
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
  EXPECT_EQ(model.editField, "assignee");
  EXPECT_EQ(model.input.placeholder(), "Assignee email...");
  type("boss");
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"assignee", "ana@example.com"}}));

  press("enter");
  send(cmd::board::membersLoadedMsg{cmd::board::memberRows(json()), std::nullopt, "t1"});
  press("k");
  press("k");
  EXPECT_EQ(model.picker.memberCursor, 0);
  runWork(press("enter"));
  EXPECT_EQ(lastEdit(), (json{{"id", "t1"}, {"assignee", "none"}}));
}

// When the members cannot be loaded, the error is shown and a typed prompt opens instead,
// prefilled with the current assignee.
TEST_F(BoardPickersTest, FailedMemberListFallsBackToThePrompt) {
  openDetail(task("t1", "Plan", "pending", {{"project", "work"}, {"assignee", "x@example.com"}}));
  model.detail.detailCursor = 3;
  press("enter");
  send(cmd::board::membersLoadedMsg{{}, "Access denied", "t1"});
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(model.statusMsg, "Could not load members: Access denied");
  EXPECT_TRUE(model.statusIsError);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
  EXPECT_EQ(model.input.value(), "x@example.com");
  EXPECT_EQ(model.input.placeholder(), "Assignee email ('none' to clear)...");
}

// A member list is dropped after esc, when it belongs to another task (t1 while t2 is shown), or
// while another prompt (title) is open.
TEST_F(BoardPickersTest, LateMemberListIsDropped) {
  const auto rows = cmd::board::memberRows(json());
  openDetail(task("t1", "Plan", "pending", {{"project", "work"}}));
  model.detail.detailCursor = 3;
  press("enter");
  press("esc");  // back to the board before the list arrives
  send(cmd::board::membersLoadedMsg{rows, std::nullopt, "t1"});
  EXPECT_FALSE(model.loading);
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");
  EXPECT_FALSE(model.detail.detailMode);

  openDetail(task("t2", "Other", "pending", {{"project", "work"}}));
  send(cmd::board::membersLoadedMsg{rows, std::nullopt, "t1"});
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "");

  model.detail.detailCursor = 3;
  press("enter");
  model.detail.detailCursor = 0;
  press("enter");  // the title prompt is open when the list arrives
  send(cmd::board::membersLoadedMsg{rows, std::nullopt, "t2"});
  EXPECT_EQ(cmd::board::modeName(model.inputMode), "detail-edit");
  EXPECT_EQ(model.editField, "title");
}

}  // namespace
