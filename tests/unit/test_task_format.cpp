/*
 * Checks the text the task commands print: the list table from taskListText, the detail view from
 * taskDetailsText, and the one-line confirmations. Each test feeds parsed JSON replies and a fixed
 * today, so relative due labels stay the same on every run. Colour is off unless a test turns it
 * on; then cells and labels are wrapped in ANSI SGR escapes that end in a reset. The list is given
 * a width of 80 cells and must shrink the title column to fit it.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/cmd/task/view.h"
#include "cli/internal/ui/styles.h"

namespace {

using nlohmann::json;

// Every relative due label below ("Today", "Tomorrow", the trailing "!") is worked out against
// this day.
constexpr dates::Date kToday{2026, 3, 6};

class TaskFormat : public ::testing::Test {
 protected:
  // Colour is a single process-wide switch, so it is forced off both before and after each test. A
  // test that turns it on then cannot leak escapes into the next test's expected strings.
  void SetUp() override { ui::setColorEnabled(false); }
  void TearDown() override { ui::setColorEnabled(false); }
};

TEST_F(TaskFormat, EmptyOrMisshapenListsSayNoTasksFound) {
  // An empty array, an object, null and an array holding no objects all give the same line. Items
  // that are not objects are skipped, not reported as errors.
  for (const char* reply : {"[]", "{}", "null", "[1, \"x\"]"}) {
    EXPECT_EQ(cmd::task::taskListText(json::parse(reply), kToday, 80), "No tasks found.\n")
        << reply;
  }
  // With colour on, the fallback line is wrapped in SGR 2 (dim) and a reset, and the newline comes
  // after the reset.
  ui::setColorEnabled(true);
  EXPECT_EQ(cmd::task::taskListText(json::array(), kToday, 80), "\x1b[2mNo tasks found.\x1b[0m\n");
}

// With no assignee anywhere there is no Assignee column. The string item is dropped. A missing
// priority shows as medium and a missing project as "-". Each column is its widest cell plus one
// space per side: "↻ Water plants" is 14 cells, so the Task column is 16. b2 is due the day before
// today, so it shows month and day with a trailing "!", even though it is done.
TEST_F(TaskFormat, SixColumnsWhenNobodyIsAssigned) {
  json tasks = json::parse(R"([
    {"id":"a1","title":"Buy milk","status":"pending","priority":"high","due_date":"2026-03-06"},
    {"id":"b2","title":"Water plants","status":"done","recurrence":"weekly","project":"home",
     "due_date":"2026-03-05"},
    {"id":"c3","title":"Call mum","status":"on_hold","priority":"urgent","due_date":"2026-03-20"},
    "not a task"
  ])");
  EXPECT_EQ(cmd::task::taskListText(tasks, kToday, 80),
            "┌───┬────┬────────────────┬────────┬─────────┬──────────┐\n"
            "│   │ ID │ Task           │ Due    │ Project │ Priority │\n"
            "├───┼────┼────────────────┼────────┼─────────┼──────────┤\n"
            "│ ○ │ a1 │ Buy milk       │ Today  │ -       │ high     │\n"
            "│ ✓ │ b2 │ ↻ Water plants │ Mar 5! │ home    │ medium   │\n"
            "│ ⏸ │ c3 │ Call mum       │ Mar 20 │ -       │ urgent   │\n"
            "└───┴────┴────────────────┴────────┴─────────┴──────────┘\n");
}

// One assigned task adds the Assignee column to every row. A handle shows as "@handle". An email
// without a handle shows only its part before the at sign, and "@x" is kept as given. "Done" with
// a capital letter is an unknown status and gets "?". A missing due date leaves the cell blank
// rather than "-".
TEST_F(TaskFormat, OneAssignedTaskSwitchesEveryRowToSevenColumns) {
  json tasks = json::parse(R"([
    {"id":"a1","title":"One","status":"in_progress","assignee":"ana@example.com",
     "assignee_handle":"ana"},
    {"id":"b2","title":"Two","status":"pending","assignee":"bob@example.com"},
    {"id":"c3","title":"Three","status":"pending","assignee":"@x"},
    {"id":"d4","title":"Four","status":"Done"}
  ])");
  EXPECT_EQ(cmd::task::taskListText(tasks, kToday, 80),
            "┌───┬────┬───────┬──────────┬─────┬─────────┬──────────┐\n"
            "│   │ ID │ Task  │ Assignee │ Due │ Project │ Priority │\n"
            "├───┼────┼───────┼──────────┼─────┼─────────┼──────────┤\n"
            "│ ◐ │ a1 │ One   │ @ana     │     │ -       │ medium   │\n"
            "│ ○ │ b2 │ Two   │ bob      │     │ -       │ medium   │\n"
            "│ ○ │ c3 │ Three │ @x       │     │ -       │ medium   │\n"
            "│ ? │ d4 │ Four  │          │     │ -       │ medium   │\n"
            "└───┴────┴───────┴──────────┴─────┴─────────┴──────────┘\n");
}

// Only fragments are checked, because the full coloured table is long. A done title is dim and
// struck through (SGR 2;9). The recurrence mark and title appear together as plain text. A present
// project, the missing-project "-" and low priority are all dim. The defaulted medium priority
// carries its own colour code.
TEST_F(TaskFormat, CellsCarryTheirStylesOnAColourTerminal) {
  ui::setColorEnabled(true);
  json tasks = json::parse(R"([
    {"id":"a1","title":"Old","status":"done","priority":"low","project":"p9"},
    {"id":"b2","title":"New","status":"pending","recurrence":"daily"}
  ])");
  std::string table = cmd::task::taskListText(tasks, kToday, 80);
  EXPECT_NE(table.find("\x1b[38;5;10m✓\x1b[0m"), std::string::npos) << table;
  EXPECT_NE(table.find("\x1b[38;5;14ma1\x1b[0m"), std::string::npos);
  EXPECT_NE(table.find("\x1b[2;9mOld\x1b[0m"), std::string::npos);
  EXPECT_NE(table.find("↻ New"), std::string::npos);
  EXPECT_NE(table.find("\x1b[2mp9\x1b[0m"), std::string::npos);
  EXPECT_NE(table.find("\x1b[2m-\x1b[0m"), std::string::npos);
  EXPECT_NE(table.find("\x1b[2mlow\x1b[0m"), std::string::npos);
  EXPECT_NE(table.find("\x1b[38;5;11mmedium\x1b[0m"), std::string::npos);
}

// A 120-character title cannot fit in 80 cells. Every line, borders included, must measure exactly
// 80 cells, and the title must end in an ellipsis. displayWidth counts cells, not bytes, so the
// escapes and the multi-byte box characters do not distort the count.
TEST_F(TaskFormat, LongTitlesGiveWayToFitTheTerminal) {
  json tasks =
      json::array({{{"id", "a1"}, {"title", std::string(120, 'x')}, {"status", "pending"}}});
  std::string table = cmd::task::taskListText(tasks, kToday, 80);
  size_t start = 0;
  // Every line of the table ends in a newline, so start reaches table.size() right after the last
  // line.
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    EXPECT_EQ(ui::displayWidth(table.substr(start, end - start)), 80);
    start = end + 1;
  }
  EXPECT_NE(table.find("x…"), std::string::npos);
}

// Fields print in a fixed order. The due date two days... one day after today reads "Tomorrow".
// The number 3 in tags is dropped and the remaining tags are joined with ", ". The description
// keeps its own line break and follows a blank line and a label. created_at is printed exactly as
// received.
TEST_F(TaskFormat, ShowPrintsEveryFieldInOrder) {
  json task = json::parse(R"({
    "id":"a1","title":"Water plants","status":"in_progress","priority":"high","project":"home",
    "assignee":"ana@example.com","assignee_handle":"ana","due_date":"2026-03-07",
    "recurrence":"every 2 weeks","tags":["garden",3,"weekly"],
    "description":"Both balconies\nand the hall","created_at":"2026-03-01T09:00:00Z"
  })");
  EXPECT_EQ(cmd::task::taskDetailsText(task, kToday),
            "Water plants\n"
            "ID: a1\n"
            "Status: in_progress\n"
            "Priority: high\n"
            "Project: home\n"
            "Assignee: @ana (ana@example.com)\n"
            "Due: Tomorrow\n"
            "Recurs: every 2 weeks\n"
            "Tags: garden, weekly\n"
            "\n"
            "Description:\n"
            "Both balconies\nand the hall\n"
            "\n"
            "Created: 2026-03-01T09:00:00Z\n");
}

TEST_F(TaskFormat, ShowLeavesOutWhatIsMissing) {
  // The first reply's tags hold no text items, so the Tags line is left out. Priority, Project and
  // Created always print, using medium, "-" and "N/A" when the value is absent. A reply that is
  // not an object still prints every fixed line, with empty values.
  const char* replies[] = {R"({"id":"b2","title":"Bare","status":"pending","tags":[1]})",
                           R"(["not", "an", "object"])"};
  EXPECT_EQ(cmd::task::taskDetailsText(json::parse(replies[0]), kToday),
            "Bare\nID: b2\nStatus: pending\nPriority: medium\nProject: -\n\nCreated: N/A\n");
  EXPECT_EQ(cmd::task::taskDetailsText(json::parse(replies[1]), kToday),
            "\nID: \nStatus: \nPriority: medium\nProject: -\n\nCreated: N/A\n");
  // Without a handle, the assignee line shows the bare email.
  json unhandled = {{"title", "T"}, {"assignee", "bob@example.com"}};
  EXPECT_NE(cmd::task::taskDetailsText(unhandled, kToday).find("Assignee: bob@example.com\n"),
            std::string::npos);
}

// In the detail view the title is bold (SGR 1), the id and the assignee share one 256-colour code,
// and the Description label and the Created line are dim. Status, Priority and Project values stay
// unstyled, so medium priority is not coloured here as it is in the list.
TEST_F(TaskFormat, ShowStylesTitleIdAndTheDimLines) {
  ui::setColorEnabled(true);
  json task = {{"id", "a1"}, {"title", "T"}, {"description", "d"}, {"assignee", "x@y.z"}};
  EXPECT_EQ(cmd::task::taskDetailsText(task, kToday),
            "\x1b[1mT\x1b[0m\n"
            "ID: \x1b[38;5;14ma1\x1b[0m\n"
            "Status: \nPriority: medium\nProject: -\n"
            "Assignee: \x1b[38;5;14mx@y.z\x1b[0m\n"
            "\n\x1b[2mDescription:\x1b[0m\nd\n"
            "\n\x1b[2mCreated: N/A\x1b[0m\n");
}

// got is computed while the case array is being built, so every call runs before the first
// comparison; name labels the failure.
struct LineCase {
  std::string name;
  std::string got;
  std::string want;
};

// A due date adds " due " and its label, and a recurrence adds a trailing ↻. A date seven days
// after today shows as month and day. titledLine on a non-object gives an empty title. grabbedLine
// prints the email it is given, while assignedLine uses the same label as the assignee column.
TEST_F(TaskFormat, ConfirmationLinesAreBuiltFromTheReply) {
  json task = {{"id", "a1"}, {"title", "Buy milk"}};
  json dated = {
      {"id", "a1"}, {"title", "Buy milk"}, {"due_date", "2026-03-13"}, {"recurrence", "weekly"}};
  json assigned = {{"title", "T"}, {"assignee", "bob@example.com"}};
  json handled = {{"title", "T"}, {"assignee", "ana@example.com"}, {"assignee_handle", "ana"}};
  const LineCase cases[] = {
      {"created", cmd::task::createdTaskLine(task, kToday), "Created task: Buy milk (a1)\n"},
      {"created dated", cmd::task::createdTaskLine(dated, kToday),
       "Created task: Buy milk (a1) due Mar 13 ↻\n"},
      {"started", cmd::task::titledLine(ui::WarnStyle, "Started:", task), "Started: Buy milk\n"},
      {"not an object", cmd::task::titledLine(ui::WarnStyle, "Updated:", json::array()),
       "Updated: \n"},
      {"grabbed", cmd::task::grabbedLine(task, "ana@example.com"),
       "Grabbed: Buy milk → ana@example.com\n"},
      {"assigned", cmd::task::assignedLine(assigned), "Assigned: T → bob@example.com\n"},
      {"assigned handle", cmd::task::assignedLine(handled),
       "Assigned: T → @ana (ana@example.com)\n"},
      {"deleted", cmd::task::deletedLine("a1"), "Deleted task: a1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.name;
  }
}

// The second line appears whenever the reply has next_task, even when it is null; its id is then
// empty. "(due …)" is added only when the next task has a due date.
TEST_F(TaskFormat, CompletedShowsTheNextOccurrenceOnlyWhenTheReplyHasOne) {
  const LineCase cases[] = {
      {"no next", cmd::task::completedText({{"title", "Pay rent"}}, kToday),
       "Completed: Pay rent\n"},
      {"next due tomorrow",
       cmd::task::completedText(
           {{"title", "Pay rent"}, {"next_task", {{"id", "n2"}, {"due_date", "2026-03-07"}}}},
           kToday),
       "Completed: Pay rent\n↻ Next: n2 (due Tomorrow)\n"},
      {"next undated",
       cmd::task::completedText({{"title", "Pay rent"}, {"next_task", {{"id", "n2"}}}}, kToday),
       "Completed: Pay rent\n↻ Next: n2\n"},
      {"next not an object",
       cmd::task::completedText({{"title", "Pay rent"}, {"next_task", nullptr}}, kToday),
       "Completed: Pay rent\n↻ Next: \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.name;
  }
  // With colour on, the two labels take different codes, and the due label inside the parentheses
  // is styled as well.
  ui::setColorEnabled(true);
  EXPECT_EQ(
      cmd::task::completedText(
          {{"title", "P"}, {"next_task", {{"id", "n2"}, {"due_date", "2026-03-07"}}}}, kToday),
      "\x1b[38;5;10mCompleted:\x1b[0m P\n"
      "\x1b[38;5;14m↻ Next:\x1b[0m n2 (due \x1b[38;5;14mTomorrow\x1b[0m)\n");
}

// The label passed to titledLine takes that style; here DimStyle gives SGR 2. A due-today label on
// a created task is coloured separately from the "Created task:" label.
TEST_F(TaskFormat, ConfirmationLabelsTakeTheirStyles) {
  ui::setColorEnabled(true);
  json task = {{"title", "T"}, {"assignee", "a@b.c"}};
  EXPECT_EQ(cmd::task::titledLine(ui::DimStyle, "Reset:", task), "\x1b[2mReset:\x1b[0m T\n");
  EXPECT_EQ(cmd::task::assignedLine(task),
            "\x1b[38;5;10mAssigned:\x1b[0m T → \x1b[38;5;14ma@b.c\x1b[0m\n");
  EXPECT_EQ(
      cmd::task::createdTaskLine({{"title", "T"}, {"id", "x"}, {"due_date", "2026-03-06"}}, kToday),
      "\x1b[38;5;10mCreated task:\x1b[0m T (x) due \x1b[38;5;11mToday\x1b[0m\n");
}

}  // namespace
