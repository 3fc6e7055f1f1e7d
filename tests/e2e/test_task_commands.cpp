// The task commands (list, show, add, edit, start, hold, reset, done, grab, assign, rm) run as
// the real binary against the local service: what they print, how they end, and what reached
// the service.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"

namespace {

using nlohmann::json;
namespace chr = std::chrono;

// Month abbreviations indexed by month number minus one, so month 3 reads kMonths[2], "Mar".
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The calendar date of the client's zone (the runs use UTC unless a test says otherwise).
chr::sys_days todayIn(const char* zone) {
  // The caller's TZ is saved so it can be restored after the lookup; an absent TZ is remembered as
  // an empty optional, not as an empty string.
  std::optional<std::string> saved;
  if (const char* old = std::getenv("TZ")) {
    saved = old;
  }
  ::setenv("TZ", zone, 1);
  ::tzset();
  // The client's own notion of today, read while TZ names the requested zone, so the test agrees
  // with the binary run under the same zone.
  dates::Date d = dates::localToday();
  // Restores the previous TZ, or removes it when there was none, so later date lookups in this
  // process see the zone they had before.
  saved ? ::setenv("TZ", saved->c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
  // Rebuilds the client's date as a chrono day, so tests can add days and compare with what the
  // binary sent.
  return chr::sys_days{chr::year{d.year} / d.month / d.day};
}

// UTC matches the zone the binary runs under unless a test passes its own TZ.
chr::sys_days today() {
  return todayIn("UTC");
}

// Zero-padded year, month and day joined by dashes, the form the service receives in due_date;
// month 3, day 9 gives "-03-09" after the four-digit year.
std::string iso(chr::sys_days day) {
  chr::year_month_day ymd{day};
  return fmt::format("{:04}-{:02}-{:02}", int(ymd.year()), unsigned(ymd.month()),
                     unsigned(ymd.day()));
}

// How a due date a few days ahead (never today or tomorrow) is shown: "Mar 9".
std::string monthDay(chr::sys_days day) {
  // The day is not padded, so day 9 of month 3 gives "Mar 9".
  chr::year_month_day ymd{day};
  return fmt::format("{} {}", kMonths[unsigned(ymd.month()) - 1], unsigned(ymd.day()));
}

// Each test starts signed in as Ana; the helpers either talk to the service directly, bypassing
// the binary, or inspect what the server recorded from the binary's runs.
class TaskCommandsTest : public e2e::Test {
 protected:
  void SetUp() override {
    // The base setup runs first, then Ana's key is kept for the direct actions below.
    e2e::Test::SetUp();
    key_ = signIn("ana@example.com", "ana");
  }

  // One action sent straight to the service as Ana (or the given key); the reply's data.
  json act(const std::string& action, const json& data, std::string key = "") {
    // An empty key argument means Ana's key.
    auto reply = e2e::postAction(action, data.dump(), key.empty() ? key_ : key);
    // Parsing without exceptions turns a non-JSON body into a discarded value; is_object() below
    // is then false and the caller gets null instead of a crash.
    json envelope = json::parse(reply.body, nullptr, false);
    // A non-200 reply is reported but does not stop the test, so the caller still gets whatever
    // data there was.
    EXPECT_EQ(reply.status, 200) << action << ": " << reply.body;
    return envelope.is_object() ? envelope.value("data", json()) : json();
  }

  // When the reply carries no id, the lookup yields null and get<std::string>() throws, failing
  // the test at the call.
  std::string addTask(const json& data) { return act("task.add", data)["id"].get<std::string>(); }

  // The payload of the most recent call of this action the server recorded, or null when there was
  // none; this is how tests see exactly what the binary sent.
  json lastData(const std::string& action) {
    auto calls = server().actionCalls(action);
    return calls.empty() ? json() : calls.back().data;
  }

  // Counts every recorded request that names an action; zero proves a command was refused before
  // reaching the service.
  size_t actionCount() {
    size_t n = 0;
    for (const auto& r : server().requests()) {
      n += r.action.empty() ? 0 : 1;
    }
    return n;
  }

  // Reads the task back through the service, so assertions see the stored state rather than the
  // binary's output.
  json stored(const std::string& id) { return act("task.get", {{"id", id}}); }

  // A project owned by Ana; its public ID.
  std::string seedProject(const std::string& publicId, const std::string& alias) {
    // The owner row is assumed to exist; Ana is seeded before SetUp signs her in.
    auto owner = server().db().queryOne("SELECT id FROM accounts WHERE email = ?",
                                        {std::string("ana@example.com")});
    int64_t ownerId = owner->integer("id");
    // The project is written straight into the database with created_at 0, so no project command
    // is needed. The CLI refers to it by alias, while stored tasks report the public ID.
    int64_t id = server().db().insert(
        "INSERT INTO projects (public_id, owner_id, name, alias, created_at) VALUES (?, ?, ?, ?, "
        "0)",
        {publicId, ownerId, "Project " + alias, alias});
    // Ana is also added as a member with role owner, alongside the owner_id on the project row.
    server().db().execute(
        "INSERT INTO project_members (project_id, account_id, role, joined_at) VALUES (?, ?, "
        "'owner', 0)",
        {id, ownerId});
    // The given public ID is returned unchanged, for tests that compare it with a task's project
    // field.
    return publicId;
  }

  // An empty config drops the stored key and email, so commands that need a signed-in user fail
  // locally.
  void signOut() { writeConfig("{}"); }

  // Ana's API key from SetUp, used whenever act() is given no key.
  std::string key_;
};

// --- add ---

TEST_F(TaskCommandsTest, AddSendsTheFlagsAndConfirmsWithTheStoredTask) {
  // The CLI uses the alias "home"; the stored task reports the public ID "p1" (checked below).
  seedProject("p1", "home");
  // Three days ahead, so the confirmation shows a month and day rather than Today or Tomorrow.
  chr::sys_days due = today() + chr::days{3};
  // Tags come from a repeated --tag and a comma list in which the quoted "c,d" stays one tag,
  // giving a, b and c,d.
  auto r = run({"add", "Buy milk", "-p", "home", "-P", "high", "-d", "2 litres", "-D", "+3d",
                "--every", "weekly", "--tag", "a", "-T", "b,\"c,d\""});
  ASSERT_EQ(r.status, 0) << r.err;
  json sent = lastData("task.add");
  // Flags not given (assignee, status) are absent from the payload, not sent as null.
  EXPECT_EQ(sent, json({{"title", "Buy milk"},
                        {"priority", "high"},
                        {"project", "home"},
                        {"description", "2 litres"},
                        {"due_date", iso(due)},
                        {"recurrence", "weekly"},
                        {"tags", {"a", "b", "c,d"}}}));
  // Only one task exists, so its public ID is the one the confirmation must name.
  auto rows = server().db().query("SELECT public_id FROM tasks");
  ASSERT_EQ(rows.size(), 1u);
  std::string id = rows[0].text("public_id");
  // The ↻ after the due date marks the task as recurring.
  EXPECT_EQ(r.out, "Created task: Buy milk (" + id + ") due " + monthDay(due) + " ↻\n");
  EXPECT_EQ(r.err, "");
  json task = stored(id);
  EXPECT_EQ(task["project"], "p1");
  EXPECT_EQ(task["status"], "pending");
}

// Without -P the binary still sends "medium" explicitly.
TEST_F(TaskCommandsTest, AddDefaultsToMediumAndNamesWeekdaysAWeekAheadAtMost) {
  auto plain = run({"add", "Plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(lastData("task.add"), json({{"title", "Plain"}, {"priority", "medium"}}));

  chr::weekday todays{today()};
  ASSERT_EQ(run({"add", "Weekly", "--due", "Friday", "--tag", "a", "--tag", "b,c"}).status, 0);
  json sent = lastData("task.add");
  // Weekday subtraction wraps into 0..6 days: on a Tuesday, Friday minus Tuesday is 3. On a Friday
  // it is 0, and the next week's Friday is expected, so a weekday name means 1 to 7 days ahead.
  chr::sys_days friday = today() + chr::days{(chr::Friday - todays).count()};
  if (friday == today()) {
    friday += chr::days{7};
  }
  EXPECT_EQ(sent["due_date"], iso(friday));
  // "b,c" in a single --tag is split, so the list is a, b, c.
  EXPECT_EQ(sent["tags"], json({"a", "b", "c"}));
}

struct RefusalCase {
  std::vector<std::string> args;
  std::string err;
};

TEST_F(TaskCommandsTest, LocalRefusalsSendNothing) {
  // The second case has both a bad priority and a bad date; only the priority error is printed. An
  // empty --due on edit is an invalid date, while an empty title or priority on edit counts as not
  // given (see the no-changes test).
  const RefusalCase cases[] = {
      {{"add", "x", "--priority", "High"}, "Error: Invalid priority: High\n"},
      {{"add", "x", "-P", "urgent", "--due", "someday"}, "Error: Invalid priority: urgent\n"},
      {{"add", "x", "--due", "someday"},
       "Error: invalid date: someday (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, "
       "+1m)\n"},
      {{"add", "x", "--due", "+xd"}, "Error: invalid relative date: +xd\n"},
      {{"edit", "a1", "--priority", "High"}, "Error: Invalid priority: High\n"},
      {{"edit", "a1", "--due", ""},
       "Error: invalid date:  (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, "
       "+1m)\n"},
  };
  // Each refusal exits 1, prints nothing on stdout and exactly the expected line on stderr.
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  // Checked once after all cases: the server's records accumulate across runs, so zero means none
  // of them sent an action.
  EXPECT_EQ(actionCount(), 0u);
}

TEST_F(TaskCommandsTest, ServiceRefusalsPrintTheServiceMessage) {
  // These pass the binary's own checks and are refused by the service, whose message is printed
  // after "Error: ".
  const RefusalCase cases[] = {
      {{"add", "x", "-p", "nope"}, "Error: Project not found: nope\n"},
      {{"show", "zzz"}, "Error: Task not found: zzz\n"},
      {{"edit", "zzz", "-t", "New"}, "Error: Task not found: zzz\n"},
      {{"start", "zzz"}, "Error: Task not found: zzz\n"},
      {{"done", "zzz"}, "Error: Task not found: zzz\n"},
      {{"rm", "-f", "zzz"}, "Error: Task not found: zzz\n"},
      {{"list", "-p", "nope"}, "Error: Project not found: nope\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

// With the service stopped, the wording is not fixed; only the prefix and the single line are.
TEST_F(TaskCommandsTest, AnUnreachableServiceIsOneErrorLine) {
  server().stop();
  // The element type is spelled out so the braced list deduces a list of argument vectors.
  for (std::vector<std::string> args : {std::vector<std::string>{"list"}, {"add", "x"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    // The first newline must be the last byte, so there is exactly one line. An empty err would
    // also pass here, since npos equals size() - 1 when size() is 0, but then it fails the prefix
    // check above.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// --- list ---

TEST_F(TaskCommandsTest, ListSaysSoWhenThereIsNothing) {
  // Even with no tasks, list sends include_done false.
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No tasks found.\n");
  EXPECT_EQ(lastData("task.list"), json({{"include_done", false}}));
}

TEST_F(TaskCommandsTest, ListSendsIncludeDoneAndTheGivenFilters) {
  seedProject("p1", "home");
  std::string kept = addTask({{"title", "Kept"}, {"project", "home"}, {"tags", {"x"}}});
  std::string done = addTask({{"title", "Finished"}});
  // One task is finished so that the default listing can be seen to hide it.
  act("task.done", {{"id", done}});
  // Assigning Kept to Ana lets the --mine filter below match it.
  act("task.edit", {{"id", kept}, {"assignee", "ana@example.com"}});

  auto open = run({"list"});
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_NE(open.out.find("Kept"), std::string::npos);
  EXPECT_EQ(open.out.find("Finished"), std::string::npos);

  auto all = run({"list", "--all"});
  EXPECT_EQ(lastData("task.list"), json({{"include_done", true}}));
  EXPECT_NE(all.out.find("Finished"), std::string::npos);

  // -m sends Ana's email as assignee, and all filters go in one request.
  auto filtered = run({"list", "-m", "-p", "home", "-T", "x"});
  EXPECT_EQ(lastData("task.list"), json({{"include_done", false},
                                         {"project", "home"},
                                         {"assignee", "ana@example.com"},
                                         {"tag", "x"}}));
  EXPECT_NE(filtered.out.find("Kept"), std::string::npos);
  EXPECT_EQ(run({"list", "-T", "y"}).out, "No tasks found.\n");
}

// --mine needs the signed-in email, and its absence is caught before any request.
TEST_F(TaskCommandsTest, ListMineSignedOutFailsBeforeAnyRequest) {
  signOut();
  auto r = run({"list", "--mine"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Not logged in\n");
  EXPECT_EQ(actionCount(), 0u);
}

// Captured output is not a terminal, so no escape sequence may appear and every line must be
// exactly 80 cells.
TEST_F(TaskCommandsTest, ListFitsEightyColumnsWithoutEscapesWhenNotATerminal) {
  std::string id = addTask({{"title", std::string(100, 'x')}, {"priority", "low"}});
  std::string dueId = addTask({{"title", "Soon"}, {"due_date", iso(today())}});
  auto r = run({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  size_t start = 0;
  int lines = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    // Display width counts terminal cells, not bytes; the box-drawing characters take three bytes
    // each but one cell.
    EXPECT_EQ(ui::displayWidth(r.out.substr(start, end - start)), 80) << r.out;
    start = end + 1;
    ++lines;
  }
  // Six lines for two task rows, so four are not task rows.
  EXPECT_EQ(lines, 6);
  EXPECT_NE(r.out.find("│ ○ │ " + id + " │ xxx"), std::string::npos) << r.out;
  // The 100-character title is cut with an ellipsis and leaves one blank cell before the column
  // bar.
  EXPECT_NE(r.out.find("x…  │"), std::string::npos) << "one cell short of the column";
  EXPECT_NE(r.out.find("│ ○ │ " + dueId + " │ Soon "), std::string::npos);
  // A task due today shows Today, followed by "-" and the default priority.
  EXPECT_NE(r.out.find("│ Today │ -       │ medium   │\n"), std::string::npos) << r.out;
}

TEST_F(TaskCommandsTest, ListIsColouredOnATerminalOrWhenForced) {
  addTask({{"title", "Urgent"}, {"priority", "high"}});
  auto terminal = runInTerminal({"list"});
  EXPECT_EQ(terminal.status, 0) << terminal.out;
  // 256-colour index 9 wraps the word high and is reset right after it.
  EXPECT_NE(terminal.out.find("\x1b[38;5;9mhigh\x1b[0m"), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("\x1b[1m"), std::string::npos);

  // A terminal that declares itself dumb shows no styles, the error line's included.
  auto dumb = runInTerminal({"list"}, "", {{"TERM", "dumb"}});
  // TERM=dumb turns styling off even on a terminal.
  EXPECT_EQ(dumb.status, 0) << dumb.out;
  EXPECT_NE(dumb.out.find("│ high     │"), std::string::npos) << dumb.out;
  EXPECT_EQ(dumb.out.find('\x1b'), std::string::npos) << dumb.out;
  auto dumbError = runInTerminal({"show", "nope"}, "", {{"TERM", "dumb"}});
  EXPECT_EQ(dumbError.status, 1);
  // In a terminal run the error line is read from out, where that run captures it.
  EXPECT_EQ(dumbError.out.rfind("Error: ", 0), 0u) << dumbError.out;
  EXPECT_EQ(dumbError.out.find('\x1b'), std::string::npos) << dumbError.out;

  // CLICOLOR_FORCE enables colour without a terminal; the next check shows NO_COLOR overriding it.
  auto forced = run({"list"}, "", {{"CLICOLOR_FORCE", "1"}});
  EXPECT_NE(forced.out.find("\x1b[38;5;9mhigh\x1b[0m"), std::string::npos) << forced.out;
  EXPECT_EQ(run({"list"}, "", {{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}).out.find('\x1b'),
            std::string::npos);
}

TEST_F(TaskCommandsTest, ADueDateShowsTodayInZonesFarFromUtc) {
  // POSIX zone strings with inverted signs: "<+14>-14" is fourteen hours ahead of UTC, "<-12>12"
  // twelve behind. At the extremes the local date differs from UTC's for much of the day.
  for (const char* zone : {"<+14>-14", "<-12>12", "<+09>-9", "<-03>3"}) {
    // Today is computed under the same zone the binary gets, so "today" must be sent as that local
    // date.
    chr::sys_days local = todayIn(zone);
    auto add = run({"add", "Zoned", "--due", "today"}, "", {{"TZ", zone}});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(lastData("task.add")["due_date"], iso(local)) << zone;
    EXPECT_NE(add.out.find(" due Today\n"), std::string::npos) << zone << add.out;
    auto list = run({"list"}, "", {{"TZ", zone}});
    EXPECT_NE(list.out.find("│ Today │"), std::string::npos) << zone << list.out;
    EXPECT_EQ(list.out.find('!'), std::string::npos) << zone << list.out;
    // The task is deleted so the next zone's list holds a single row; task.list then returns it as
    // element 0.
    act("task.delete", {{"id", act("task.list", json::object())[0]["id"]}});
  }
}

// --- show ---

TEST_F(TaskCommandsTest, ShowPrintsTheTaskLineByLine) {
  seedProject("p1", "home");
  server().seedAccount("bob@example.com", "bob");
  std::string id = addTask({{"title", "Water plants"},
                            {"priority", "low"},
                            {"project", "home"},
                            {"due_date", iso(today() + chr::days{1})},
                            {"recurrence", "every 2 weeks"},
                            {"tags", {"garden", "home"}},
                            {"description", "Both balconies\nand the hall"}});
  // Assigned by handle, which show prints with the account's email.
  act("task.edit", {{"id", id}, {"assignee", "@bob"}});
  // created_at is read from the service so the printed value can be compared verbatim.
  std::string created = stored(id)["created_at"];
  auto r = run({"show", id});
  ASSERT_EQ(r.status, 0) << r.err;
  // show sends only the id through task.get.
  EXPECT_EQ(lastData("task.get"), json({{"id", id}}));
  // The description keeps its own line break and sits between blank lines; Created comes last.
  EXPECT_EQ(r.out, "Water plants\nID: " + id +
                       "\nStatus: pending\nPriority: low\nProject: p1\n"
                       "Assignee: @bob (bob@example.com)\nDue: Tomorrow\n"
                       "Recurs: every 2 weeks\nTags: garden, home\n\n"
                       "Description:\nBoth balconies\nand the hall\n\nCreated: " +
                       created + "\n");
}

// Whether every bidirectional embedding, override and isolate opened in the text is closed
// in it, by count.
bool bidiBalanced(const std::string& text) {
  // Counts every occurrence of every mark; the search resumes one byte past each hit.
  auto count = [&](const std::vector<std::string>& marks) {
    size_t n = 0;
    for (const auto& mark : marks) {
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        ++n;
      }
    }
    return n;
  };
  // Openers and closers are compared only as totals, not by kind or by nesting order.
  return count({"\u202A", "\u202B", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068"}) ==
         count({"\u202C", "\u2069"});
}

// An override a collaborator leaves open in a title is closed where the title ends, so that a
// terminal applying the bidirectional algorithm does not reverse what follows it; the
// right-to-left letters are shown as they are.
TEST_F(TaskCommandsTest, BidiControlsInATitleStayInTheirField) {
  const std::string rlo = "\u202E", pdf = "\u202C", hebrew = "\u05E9\u05DC\u05D5\u05DD";
  const std::string title = rlo + "Pay " + hebrew;
  // The output appends one PDF after the title to close the open override; the stored title keeps
  // none (checked below).
  const std::string shown = title + pdf;
  seedProject("p1", "home");
  auto add = run({"add", title, "--project", "home", "--due", "tomorrow"});
  ASSERT_EQ(add.status, 0) << add.err;
  // The only task, so element 0 of task.list is the one just added.
  const std::string id = act("task.list", json::object())[0]["id"];
  EXPECT_EQ(add.out, "Created task: " + shown + " (" + id + ") due Tomorrow\n");
  EXPECT_EQ(stored(id)["title"], title);

  auto list = run({"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The title cell holds the title with its closing mark, followed by the due column.
  EXPECT_NE(list.out.find("│ " + shown + " │ Tomorrow │"), std::string::npos) << list.out;
  size_t start = 0;
  for (size_t end = list.out.find('\n'); end != std::string::npos;
       start = end + 1, end = list.out.find('\n', start)) {
    const std::string line = list.out.substr(start, end - start);
    // The bar "│" is three bytes in UTF-8, so each cell starts three bytes past the previous bar.
    // Text after a line's last bar is not checked.
    for (size_t cell = 0, bar = line.find("│"); bar != std::string::npos;
         cell = bar + 3, bar = line.find("│", cell)) {
      EXPECT_TRUE(bidiBalanced(line.substr(cell, bar - cell))) << line;
    }
  }

  auto show = run({"show", id});
  // The first line of show is the title, closed the same way.
  EXPECT_EQ(show.out.substr(0, show.out.find('\n')), shown);
  // The done confirmation also closes the override.
  EXPECT_EQ(run({"done", id}).out, "Completed: " + shown + "\n");
}

// --- edit ---

struct EditCase {
  std::vector<std::string> flags;
  // The expected payload without the id, which the loop adds.
  json sent;  // beyond the id
};

TEST_F(TaskCommandsTest, EditSendsGivenFlagsAndNoneMarkers) {
  seedProject("p1", "home");
  // The task starts with every field the cases clear or replace.
  std::string id = addTask({{"title", "Old"},
                            {"project", "home"},
                            {"tags", {"a"}},
                            {"recurrence", "daily"},
                            {"due_date", iso(today())}});
  // The cases run in order on the same task. "-T None" sends the marker string "none", while
  // "none,x" is an ordinary list. An empty --project becomes "none", an empty --every is sent as
  // "", "NONE" is lowercased to "none", and "-D None" sends "none".
  const EditCase cases[] = {
      {{"-t", "New", "-P", "low", "-d", "notes"},
       {{"title", "New"}, {"priority", "low"}, {"description", "notes"}}},
      {{"-T", "None"}, {{"tags", "none"}}},
      {{"-T", "none,x"}, {{"tags", {"none", "x"}}}},
      {{"--tag", "a", "--tag", "b,c"}, {{"tags", {"a", "b", "c"}}}},
      {{"--project", ""}, {{"project", "none"}}},
      {{"-p", "home"}, {{"project", "home"}}},
      {{"--every", ""}, {{"recurrence", ""}}},
      {{"--every", "NONE"}, {{"recurrence", "none"}}},
      {{"-D", "None"}, {{"due_date", "none"}}},
      {{"-D", "+2w"}, {{"due_date", iso(today() + chr::days{14})}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"edit", id};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << c.flags[0] << r.err;
    json want = c.sent;
    want["id"] = id;
    EXPECT_EQ(lastData("task.edit"), want) << c.flags[0];
    // The confirmation names the title as stored after this edit, which becomes New after the
    // first case.
    EXPECT_EQ(r.out, "Updated: " + stored(id)["title"].get<std::string>() + "\n");
  }
  // The end state is cumulative: the project was cleared and set again, and the recurrence became
  // empty after the "none" marker.
  json task = stored(id);
  EXPECT_EQ(task["title"], "New");
  EXPECT_EQ(task["project"], "p1");
  EXPECT_EQ(task["recurrence"], "");
  EXPECT_EQ(task["tags"], json({"a", "b", "c"}));
  EXPECT_EQ(task["due_date"], iso(today() + chr::days{14}));
}

TEST_F(TaskCommandsTest, EditWithoutChangesSaysSoAndSendsNothing) {
  // No flag and only empty values both count as no change. a1 need not exist, since nothing is
  // sent.
  for (std::vector<std::string> args : {std::vector<std::string>{"edit", "a1"},
                                        {"edit", "a1", "--title", ""},
                                        {"edit", "a1", "-P", "", "-d", ""}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    // The message goes to stdout even though the exit status is 1.
    EXPECT_EQ(r.out, "No changes specified.\n");
    EXPECT_EQ(r.err, "");
  }
  auto coloured = run({"edit", "a1"}, "", {{"CLICOLOR_FORCE", "1"}});
  // Forced colour paints the whole message yellow, index 11.
  EXPECT_EQ(coloured.out, "\x1b[38;5;11mNo changes specified.\x1b[0m\n");
  EXPECT_EQ(actionCount(), 0u);
}

// --- start, hold, reset, done ---

struct StateCase {
  std::string command;
  std::string status;
  std::string line;
};

// start, hold and reset send task.edit with a status; done uses its own action.
TEST_F(TaskCommandsTest, StateCommandsMoveTheTaskAndConfirm) {
  std::string id = addTask({{"title", "Report"}});
  // Applied in order on one task: pending to in_progress to on_hold and back to pending.
  const StateCase cases[] = {
      {"start", "in_progress", "Started: Report\n"},
      {"hold", "on_hold", "On hold: Report\n"},
      {"reset", "pending", "Reset: Report\n"},
  };
  for (const auto& c : cases) {
    auto r = run({c.command, id});
    EXPECT_EQ(r.status, 0) << c.command << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"status", c.status}}));
    EXPECT_EQ(stored(id)["status"], c.status);
  }
  auto coloured = run({"start", id}, "", {{"CLICOLOR_FORCE", "1"}});
  // Only the label is coloured, not the title.
  EXPECT_EQ(coloured.out, "\x1b[38;5;11mStarted:\x1b[0m Report\n");

  auto done = run({"done", id});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "Completed: Report\n");
  EXPECT_EQ(lastData("task.done"), json({{"id", id}}));
  EXPECT_EQ(stored(id)["status"], "done");
}

// The same day of the month `n` months on, or that month's last day when it is shorter.
chr::sys_days monthsOn(chr::sys_days from, int n) {
  // Day 31 one month on into a 30-day month is not a valid date, so the month's last day, 30, is
  // used instead.
  chr::year_month_day ymd{from};
  auto target = chr::year_month{ymd.year(), ymd.month()} + chr::months{n};
  chr::year_month_day wanted{target / ymd.day()};
  return wanted.ok() ? chr::sys_days{wanted} : chr::sys_days{target / chr::last};
}

struct RecurrenceCase {
  std::string every;
  std::optional<chr::sys_days> due;
  chr::sys_days next;
};

TEST_F(TaskCommandsTest, DoneOnARecurringTaskShowsTheNextOccurrence) {
  chr::sys_days t = today();
  chr::year_month_day ymd{t};
  // The month-end case checks the clamping when the following month is shorter.
  chr::sys_days monthEnd{ymd.year() / ymd.month() / chr::last};
  // Without a due date the next occurrence counts from today. "Every 2 Weeks" in mixed case is
  // accepted and stored as written (checked below).
  const RecurrenceCase cases[] = {
      {"daily", std::nullopt, t + chr::days{1}},
      {"daily", t + chr::days{5}, t + chr::days{6}},
      {"weekly", t, t + chr::days{7}},
      {"every 3 days", t, t + chr::days{3}},
      {"Every 2 Weeks", std::nullopt, t + chr::days{14}},
      {"monthly", t, monthsOn(t, 1)},
      {"monthly", monthEnd, monthsOn(monthEnd, 1)},
      {"every 2 months", t, monthsOn(t, 2)},
      {"yearly", t, monthsOn(t, 12)},
  };
  for (const auto& c : cases) {
    json data = {{"title", "Chore"}, {"recurrence", c.every}};
    if (c.due) {
      data["due_date"] = iso(*c.due);
    }
    std::string id = addTask(data);
    auto r = run({"done", id});
    EXPECT_EQ(r.status, 0) << c.every << r.err;
    // The newest task row is the spawned next occurrence; if none was made it is the completed
    // task itself, which the assert rejects.
    auto rows = server().db().query("SELECT public_id FROM tasks ORDER BY id DESC LIMIT 1");
    std::string next = rows[0].text("public_id");
    ASSERT_NE(next, id) << c.every;
    json nextTask = stored(next);
    EXPECT_EQ(nextTask["due_date"], iso(c.next)) << c.every;
    EXPECT_EQ(nextTask["recurrence"], c.every);
    EXPECT_EQ(nextTask["status"], "pending");
    // Only a next date of tomorrow shows Tomorrow; every other case lands further ahead and shows
    // month and day.
    std::string shown = c.next == t + chr::days{1} ? "Tomorrow" : monthDay(c.next);
    EXPECT_EQ(r.out, "Completed: Chore\n↻ Next: " + next + " (due " + shown + ")\n") << c.every;
  }
}

// --- grab and assign ---

TEST_F(TaskCommandsTest, GrabAssignsTheTaskToTheSignedInUser) {
  std::string id = addTask({{"title", "Fix bug"}});
  auto r = run({"grab", id});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Grabbed: Fix bug → ana@example.com\n");
  EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"assignee", "ana@example.com"}}));
  // The service resolves the sent email to Ana's handle.
  EXPECT_EQ(stored(id)["assignee_handle"], "ana");

  signOut();
  // Clearing the records makes the count below cover only the signed-out grab.
  server().clearRequests();
  auto out = run({"grab", id});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err, "Error: Not logged in\n");
  EXPECT_EQ(actionCount(), 0u);
}

struct AssignCase {
  std::string who;
  std::string sent;
  int status;
  std::string out;
  std::string err;
};

TEST_F(TaskCommandsTest, AssignResolvesAliasesAndHandles) {
  server().seedAccount("bob@example.com", "bob");
  // Aliases map bob to Bob's email and carol to a mixed-case email; Ana's own handle is in the
  // config too.
  writeConfig(
      R"({"email":"ana@example.com","api_key":")" + key_ +
      R"(","handle":"ana","aliases":{"bob":"bob@example.com","carol":"Carol@Example.com"}})");
  std::string id = addTask({{"title", "Review"}});
  // "Bob" matches the alias bob despite the case. "ana" sends Ana's own email. carol's email is
  // sent as written and shown lowercased, without a handle since there is no such account. "None"
  // is not the unassign marker and is refused by the service.
  const AssignCase cases[] = {
      {"Bob", "bob@example.com", 0, "Assigned: Review → @bob (bob@example.com)\n", ""},
      {"@bob", "@bob", 0, "Assigned: Review → @bob (bob@example.com)\n", ""},
      {"carol", "Carol@Example.com", 0, "Assigned: Review → carol@example.com\n", ""},
      {"ana", "ana@example.com", 0, "Assigned: Review → @ana (ana@example.com)\n", ""},
      {"dan@example.com", "dan@example.com", 0, "Assigned: Review → dan@example.com\n", ""},
      {"none", "none", 0, "Unassigned: Review\n", ""},
      {"None", "None", 1, "", "Error: Invalid assignee: None (use an email address or @handle)\n"},
      {"@zed", "@zed", 1, "", "Error: No user with handle @zed\n"},
  };
  for (const auto& c : cases) {
    auto r = run({"assign", id, c.who});
    EXPECT_EQ(r.status, c.status) << c.who;
    // Failing cases reached the service too: the last task.edit carries the refused value.
    EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"assignee", c.sent}})) << c.who;
    EXPECT_EQ(r.out, c.out) << c.who;
    EXPECT_EQ(r.err, c.err) << c.who;
  }
  // The last successful case was "none", so the task ends unassigned.
  EXPECT_EQ(stored(id)["assignee"], "");
}

// --- rm ---

TEST_F(TaskCommandsTest, RmAsksFirstAndOnlyYDeletes) {
  std::string id = addTask({{"title", "Old"}});
  // "yes", a bare newline and end of input all decline: exit 0, no deletion, no error.
  for (std::string answer : {"yes\n", "n\n", "\n", ""}) {
    auto r = run({"rm", id}, answer);
    EXPECT_EQ(r.status, 0) << answer;
    // The prompt ends without a newline, so a declined answer leaves it as the whole output.
    EXPECT_EQ(r.out, "Delete task '" + id + "'? [y/N] ") << answer;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(server().actionCalls("task.delete").empty());

  auto yes = run({"rm", id}, "Y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  // Uppercase Y confirms, and the result follows the prompt on the same line.
  EXPECT_EQ(yes.out, "Delete task '" + id + "'? [y/N] Deleted task: " + id + "\n");
  EXPECT_EQ(lastData("task.delete"), json({{"id", id}}));
  EXPECT_TRUE(server().db().query("SELECT id FROM tasks").empty());

  std::string other = addTask({{"title", "Other"}});
  // -f skips the prompt.
  auto forced = run({"rm", "-f", other});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "Deleted task: " + other + "\n");
}

}  // namespace
