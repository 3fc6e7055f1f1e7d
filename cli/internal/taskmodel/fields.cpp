/*
 * Reads task fields out of service replies for display, and interprets text typed to edit them.
 * The functions are independent of each other. They read replies through api::field and api::str,
 * and the kClearRules, kClear and kRecurrenceMark constants come from the header.
 */
#include "cli/internal/taskmodel/fields.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/internal/api/client.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/text/trim.h"

namespace taskmodel {

bool asksToClear(std::string_view field, std::string_view typed) {
  // The first rule whose field matches decides, and a field with no rule is never read as
  // clearing.
  for (const ClearRule& rule : kClearRules) {
    if (rule.field == field) {
      // For example, "None" typed for due_date lowers to "none" and clears it, while for assignee
      // only the exact "none" does.
      return rule.match == ClearWord::Exact ? typed == kClear
                                            : text::lowerUnicode(std::string(typed)) == kClear;
    }
  }
  return false;
}

std::vector<std::string> tagsOf(const nlohmann::json& task) {
  std::vector<std::string> tags;
  const nlohmann::json& list = api::field(task, "tags");
  if (!list.is_array()) {
    return tags;
  }
  // Items that are not strings are skipped: ["a", 3, "b"] gives {"a", "b"}.
  for (const nlohmann::json& tag : list) {
    if (tag.is_string()) {
      tags.push_back(tag.get<std::string>());
    }
  }
  return tags;
}

std::string orDash(const std::string& text, const ui::Style& dashStyle) {
  return text.empty() ? dashStyle.render("-") : text;
}

std::vector<std::string> splitTags(std::string_view text) {
  std::vector<std::string> tags;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // On the last piece comma is npos, so comma - start wraps to a huge count and substr takes the
    // rest of the text. For example, " a, ,b" gives {"a", "b"}, and "" gives none.
    std::string piece = text::trimSpace(text.substr(start, comma - start));
    if (!piece.empty()) {
      tags.push_back(std::move(piece));
    }
    if (comma == std::string_view::npos) {
      return tags;
    }
    start = comma + 1;
  }
}

std::string markedTitle(const nlohmann::json& task) {
  std::string title = api::str(task, "title");
  // An empty recurrence means the task does not recur.
  if (api::str(task, "recurrence").empty()) {
    return title;
  }
  return fmt::format("{} {}", kRecurrenceMark, title);
}

std::string assigneeLabel(const nlohmann::json& task) {
  std::string handle = api::str(task, "assignee_handle");
  std::string email = api::str(task, "assignee");
  // A handle "ann" with address "a@x" gives "@ann (a@x)".
  return handle.empty() ? email : fmt::format("@{} ({})", handle, email);
}

int64_t wholeNumber(const nlohmann::json& value) {
  if (!value.is_number()) {
    return 0;
  }
  // Bounded first: a double beyond 64 bits has no whole-number conversion.
  constexpr double kLimit = 9.2e18;
  // kLimit stays below 2^63 (about 9.22e18), so the cast is in range. The conversion truncates
  // toward zero: 2.7 gives 2, and -2.7 gives -2.
  return static_cast<int64_t>(std::clamp(value.get<double>(), -kLimit, kLimit));
}

}  // namespace taskmodel
