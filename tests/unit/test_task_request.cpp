/*
 * Checks the builders that turn command flags into JSON request bodies: addTaskRequest,
 * editTaskRequest and listTaskRequest. Each returns a value plus an optional error message. Due
 * words such as "friday" or "+1m" are resolved against a fixed Friday, so the expected dates never
 * move. The cases pin down which keys are sent, the defaults that fill gaps, and which error is
 * reported first when several inputs are bad.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/cmd/task/request.h"

namespace {

using cmd::task::EditFlag;
using nlohmann::json;

// Because this day is a Friday, "friday" resolves to seven days later, not to the same day.
constexpr dates::Date kFriday{2026, 3, 6};
// The rejected input is placed right after "invalid date: ", which is why the empty-input edit
// case below shows two spaces there.
const std::string kDateError =
    "invalid date: someday (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, +1m)";

struct AddCase {
  std::string name;
  cmd::task::AddFlags flags;
  // data is compared only when error is empty; otherwise only the error text is checked.
  json data;          // expected, when accepted
  std::string error;  // expected, when refused
};

TEST(AddTaskRequest, SendsWhatWasGivenAndRefusesBadValues) {
  // "everything" uses positional initialisation, so it relies on the AddFlags member order: title,
  // project, priority, description, due, every, tags. Without a priority flag, medium is sent. The
  // priority check is case-sensitive. When both the priority and the date are bad, the priority
  // error wins, so priority is validated first.
  const AddCase cases[] = {
      {"defaults", {.title = "Buy milk"}, {{"title", "Buy milk"}, {"priority", "medium"}}, ""},
      {"everything",
       {"Buy milk", "home", "low", "2 litres", "friday", "weekly", {"a", "b", "c"}},
       {{"title", "Buy milk"},
        {"priority", "low"},
        {"project", "home"},
        {"description", "2 litres"},
        {"due_date", "2026-03-13"},
        {"recurrence", "weekly"},
        {"tags", {"a", "b", "c"}}},
       ""},
      {"capital priority", {.title = "x", .priority = "High"}, {}, "Invalid priority: High"},
      {"priority checked before the date",
       {.title = "x", .priority = "urgent", .due = "someday"},
       {},
       "Invalid priority: urgent"},
      {"bad date", {.title = "x", .due = "someday"}, {}, kDateError},
  };
  for (const auto& c : cases) {
    auto request = cmd::task::addTaskRequest(c.flags, kFriday);
    if (c.error.empty()) {
      EXPECT_FALSE(request.error) << c.name;
      EXPECT_EQ(request.value, c.data) << c.name;
    } else {
      EXPECT_EQ(request.error.value_or("<none>"), c.error) << c.name;
    }
  }
}

struct EditCase {
  std::string name;
  cmd::task::EditFlags flags;
  // The id is left out here because the loop adds it to every expected body.
  json sent;  // beyond the id; empty when nothing changes
  std::string error;
};

EditFlag given(std::string value) {
  // Marks the flag as given. A flag left default-constructed counts as not given, which is how the
  // cases tell "not passed" from "passed empty".
  return EditFlag{true, std::move(value)};
}

TEST(EditTaskRequest, FollowsGivenVersusNonEmpty) {
  // A flag that was not given sends nothing. Given but empty, title, priority and description also
  // send nothing. An empty project sends "none" to clear it. Any case of "none" for due or every
  // becomes lowercase "none". An empty due is refused, while an empty every is sent as "". A
  // single "none" tag in any case becomes the string "none"; with more tags the list is sent as
  // typed. Tags given with no values send an empty array. "+1m" lands on the same day of the next
  // month.
  const EditCase cases[] = {
      {"nothing", {}, json::object(), ""},
      {"empty title", {.title = given("")}, json::object(), ""},
      {"empty priority and description",
       {.priority = given(""), .description = given("")},
       json::object(),
       ""},
      {"title", {.title = given("New")}, {{"title", "New"}}, ""},
      {"empty project clears", {.project = given("")}, {{"project", "none"}}, ""},
      {"project as typed", {.project = given("Home")}, {{"project", "Home"}}, ""},
      {"description", {.description = given("d")}, {{"description", "d"}}, ""},
      {"due none", {.due = given("NONE")}, {{"due_date", "none"}}, ""},
      {"due relative", {.due = given("+1m")}, {{"due_date", "2026-04-06"}}, ""},
      {"due empty refused",
       {.due = given("")},
       {},
       "invalid date:  (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, +1m)"},
      {"every none", {.every = given("None")}, {{"recurrence", "none"}}, ""},
      {"every empty", {.every = given("")}, {{"recurrence", ""}}, ""},
      {"every as typed", {.every = given("Every 2 Weeks")}, {{"recurrence", "Every 2 Weeks"}}, ""},
      {"tags none", {.tagsGiven = true, .tags = {"None"}}, {{"tags", "none"}}, ""},
      {"tags none and more",
       {.tagsGiven = true, .tags = {"none", "x"}},
       {{"tags", {"none", "x"}}},
       ""},
      {"tags empty list", {.tagsGiven = true}, {{"tags", json::array()}}, ""},
      {"bad priority", {.priority = given("High")}, {}, "Invalid priority: High"},
      {"priority before date",
       {.priority = given("x"), .due = given("someday")},
       {},
       "Invalid priority: x"},
  };
  for (const auto& c : cases) {
    auto request = cmd::task::editTaskRequest("a1", c.flags, kFriday);
    if (c.error.empty()) {
      json want = c.sent;
      // Every accepted edit carries the id, even when no field changes.
      want["id"] = "a1";
      EXPECT_FALSE(request.error) << c.name;
      EXPECT_EQ(request.value, want) << c.name;
    } else {
      EXPECT_EQ(request.error.value_or("<none>"), c.error) << c.name;
    }
  }
}

TEST(ListTaskRequest, AlwaysSendsIncludeDoneAndOnlyTheGivenFilters) {
  // include_done is always sent and follows the all flag. Other filters appear only when set. mine
  // sends the second argument as the assignee, and with no email it is refused as "Not logged in".
  EXPECT_EQ(cmd::task::listTaskRequest({}, "").value, json({{"include_done", false}}));
  EXPECT_EQ(cmd::task::listTaskRequest({.all = true, .project = "home", .mine = true, .tag = "x"},
                                       "ana@example.com")
                .value,
            json({{"include_done", true},
                  {"project", "home"},
                  {"assignee", "ana@example.com"},
                  {"tag", "x"}}));
  EXPECT_EQ(cmd::task::listTaskRequest({.mine = true}, "").error.value_or("<none>"),
            "Not logged in");
}

}  // namespace
