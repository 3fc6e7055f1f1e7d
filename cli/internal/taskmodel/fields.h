#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/ui/styles.h"

// What the surfaces share about a task's fields: the word that clears one, tags, the mark of
// a recurring task, the assignee's label, and numbers read from replies.
namespace taskmodel {

// Sent in place of a value, it asks the service to clear the field.
inline constexpr std::string_view kClear = "none";

// How typed text names kClear, field by field. The assignee is the exception: only the exact
// lower-case word unassigns (a name such as "None" goes to the service as typed). Fields not
// listed are never interpreted: "none" typed there is passed on as it is.
enum class ClearWord { AnyCase, Exact };
struct ClearRule {
  std::string_view field;
  ClearWord match;
};
inline constexpr std::array<ClearRule, 4> kClearRules{{
    {"due_date", ClearWord::AnyCase},
    {"recurrence", ClearWord::AnyCase},
    {"tags", ClearWord::AnyCase},
    {"assignee", ClearWord::Exact},
}};

// Whether the text typed for `field` asks to clear it.
bool asksToClear(std::string_view field, std::string_view typed);

// The text items of a task's `tags` list, in order; none when it has no list.
std::vector<std::string> tagsOf(const nlohmann::json& task);
// The pieces of a comma-separated tags text, trimmed, empty ones dropped.
std::vector<std::string> splitTags(std::string_view text);

// Marks a recurring task: before its title in lists and on cards, after "Created task:".
inline constexpr std::string_view kRecurrenceMark = "↻";
// The task's title, marked when it recurs.
std::string markedTitle(const nlohmann::json& task);
// The field's text, or a dash standing for an empty one, in `dashStyle` (plain by default).
std::string orDash(const std::string& text, const ui::Style& dashStyle = ui::Style());

// "@handle (email)" when the service knows the assignee's handle, else the address.
std::string assigneeLabel(const nlohmann::json& task);

// A reply number as a whole count (bytes, say) with any fraction dropped; anything else is 0.
int64_t wholeNumber(const nlohmann::json& value);

}  // namespace taskmodel
