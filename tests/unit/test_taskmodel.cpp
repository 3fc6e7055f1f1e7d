/*
 * Checks the taskmodel helpers that read a task's JSON fields. They cover how a typed "none"
 * clears a field, status columns and list marks, priority defaults, cycling and colours, reading
 * and splitting tags, the title and assignee labels, and conversion to a whole number. Values of
 * the wrong JSON type fall back to defaults rather than failing.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/ui/styles.h"

namespace {

using nlohmann::json;
using Texts = std::vector<std::string>;

// due_date, recurrence and tags accept "none" in any letter case. assignee accepts only lowercase,
// and project and description never clear this way. The typed text must be exactly the word: a
// comma list, a leading space or an empty string does not count.
TEST(TaskModelClear, EachFieldNamesNoneItsOwnWay) {
  struct Case {
    std::string field, typed;
    bool want;
  };
  const std::vector<Case> cases = {
      {"due_date", "none", true},
      {"due_date", "NONE", true},
      {"recurrence", "None", true},
      {"tags", "nOnE", true},
      {"tags", "none,x", false},
      {"tags", " none", false},
      {"assignee", "none", true},
      {"assignee", "None", false},
      {"assignee", "NONE", false},
      {"project", "none", false},
      {"description", "none", false},
      {"due_date", "", false},
      {"due_date",
       "\xef\xbc\xae"
       "one",
       false},  // a full-width N is not an N
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskmodel::asksToClear(c.field, c.typed), c.want) << c.field << " " << c.typed;
  }
}

// pending, in_progress and on_hold sit in board columns 0 to 2. done and unknown statuses give -1.
// findStatus returns null for unknown statuses, so their next step is compared as "". done is
// found but has an empty next step, which ends the chain pending → in_progress → on_hold → done.
TEST(TaskModelStatus, ColumnsMarksAndTheDetailViewsNextStep) {
  struct Case {
    std::string status;
    int column;
    std::string mark, next;
  };
  const std::vector<Case> cases = {
      {"pending", 0, "[ ]", "in_progress"}, {"in_progress", 1, "[~]", "on_hold"},
      {"on_hold", 2, "[=]", "done"},        {"done", -1, "[x]", ""},
      {"archived", -1, "[ ]", ""},          {"", -1, "[ ]", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskmodel::columnOf(json{{"status", c.status}}), c.column) << c.status;
    EXPECT_EQ(taskmodel::listMark(c.status), c.mark) << c.status;
    const taskmodel::Status* row = taskmodel::findStatus(c.status);
    EXPECT_EQ(row ? std::string(row->next) : "", c.next) << c.status;
  }
  // A task that is not an object also gives -1, rather than an error.
  EXPECT_EQ(taskmodel::columnOf(json("pending")), -1);
  // statusInColumn is checked as the inverse of the column number for every board column.
  for (int column = 0; column < taskmodel::kColumnCount; ++column) {
    EXPECT_EQ(taskmodel::statusInColumn(column).column, column);
  }
  EXPECT_EQ(taskmodel::statusInColumn(1).columnTitle, "In Progress");
}

// A missing or non-text priority reads as medium. An unknown text such as "urgent" is kept as it
// is, but nextPriority then gives "". Known priorities cycle low → medium → high → low.
TEST(TaskModelPriority, MissingCountsAsMediumAndEnterCycles) {
  struct Case {
    json task;
    std::string priority, next;
  };
  const std::vector<Case> cases = {
      {json{{"priority", "low"}}, "low", "medium"},
      {json{{"priority", "medium"}}, "medium", "high"},
      {json{{"priority", "high"}}, "high", "low"},
      {json::object(), "medium", "high"},
      {json{{"priority", 3}}, "medium", "high"},
      {json{{"priority", "urgent"}}, "urgent", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskmodel::priorityOf(c.task), c.priority) << c.task;
    EXPECT_EQ(taskmodel::nextPriority(c.task), c.next) << c.task;
  }
  // Names are listed highest first, and isPriority is case-sensitive and rejects empty text.
  EXPECT_EQ(taskmodel::priorityNames(), (Texts{"high", "medium", "low"}));
  EXPECT_TRUE(taskmodel::isPriority("low"));
  EXPECT_FALSE(taskmodel::isPriority("Low"));
  EXPECT_FALSE(taskmodel::isPriority(""));
}

// No fixture resets colour in this file, so the test switches it off again at the end. Unknown
// priorities come back as the unchanged text.
TEST(TaskModelPriority, ColoursKnownPrioritiesOnly) {
  ui::setColorEnabled(true);
  EXPECT_EQ(taskmodel::inPriorityStyle("high", "x"), ui::ErrorStyle.render("x"));
  EXPECT_EQ(taskmodel::inPriorityStyle("medium", "x"), ui::WarnStyle.render("x"));
  EXPECT_EQ(taskmodel::inPriorityStyle("low", "x"), ui::DimStyle.render("x"));
  EXPECT_EQ(taskmodel::inPriorityStyle("urgent", "x"), "x");
  ui::setColorEnabled(false);
}

TEST(TaskModelTags, ReadsTextItemsAndSplitsTypedLists) {
  // Only text items of a tags array are kept. A tags value that is not an array, or a task that is
  // not an object, yields no tags.
  EXPECT_EQ(taskmodel::tagsOf(json{{"tags", {"a", 1, "b", nullptr}}}), (Texts{"a", "b"}));
  EXPECT_TRUE(taskmodel::tagsOf(json{{"tags", "a"}}).empty());
  EXPECT_TRUE(taskmodel::tagsOf(json::array({"a"})).empty());
  EXPECT_TRUE(taskmodel::tagsOf(json()).empty());

  // Each comma-separated piece is trimmed, and empty pieces are dropped.
  EXPECT_EQ(taskmodel::splitTags(" a, ,b ,"), (Texts{"a", "b"}));
  EXPECT_EQ(taskmodel::splitTags("kestrel,urgent"), (Texts{"kestrel", "urgent"}));
  EXPECT_TRUE(taskmodel::splitTags(", ,").empty());
  EXPECT_TRUE(taskmodel::splitTags("").empty());
}

TEST(TaskModelFields, RecurrenceMarkAndAssigneeLabel) {
  // The ↻ prefix needs a non-empty recurrence. The assignee label is "@handle (email)" when there
  // is a handle, otherwise just the email.
  EXPECT_EQ(taskmodel::markedTitle(json{{"title", "Pay rent"}, {"recurrence", "monthly"}}),
            "↻ Pay rent");
  EXPECT_EQ(taskmodel::markedTitle(json{{"title", "Pay rent"}, {"recurrence", ""}}), "Pay rent");
  EXPECT_EQ(taskmodel::assigneeLabel(json{{"assignee", "ana@x.org"}, {"assignee_handle", "ana"}}),
            "@ana (ana@x.org)");
  EXPECT_EQ(taskmodel::assigneeLabel(json{{"assignee", "ana@x.org"}}), "ana@x.org");
}

// Fractions are cut toward zero, so -2.5 becomes -2. Text, null and arrays read as 0 even when
// they hold digits. Doubles far beyond the int64 range are expected to come out at ±9.2e18, with
// no overflow.
TEST(TaskModelNumbers, WholeNumberDropsFractionsAndReadsOthersAsZero) {
  struct Case {
    json value;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {json(1536), 1536},
      {json(3.9), 3},
      {json(-2.5), -2},
      {json("12"), 0},
      {json(), 0},
      {json::array({1}), 0},
      {json(1e30), static_cast<int64_t>(9.2e18)},
      {json(-1e30), static_cast<int64_t>(-9.2e18)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskmodel::wholeNumber(c.value), c.want) << c.value;
  }
}

}  // namespace
