#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/ui/styles.h"

// Task priorities: the three the service knows, their colours and their order.
namespace taskmodel {

// What a task without a priority counts as, and what a new one gets.
inline constexpr std::string_view kDefaultPriority = "medium";

struct Priority {
  std::string_view wire;
  const ui::Style* style;       // list table, board card marker, detail view, counts line
  std::string_view next;        // the detail view's "enter" cycles low → medium → high → low
  std::string_view countLabel;  // in the board's counts line
};

inline constexpr std::array<Priority, 3> kPriorities{{
    {"high", &ui::ErrorStyle, "low", "high"},
    {"medium", &ui::WarnStyle, "high", "med"},
    {"low", &ui::DimStyle, "medium", "low"},
}};

// The task's priority; kDefaultPriority when it has none.
std::string priorityOf(const nlohmann::json& task);
bool isPriority(std::string_view text);
// The names, highest first, as the tools and completion offer them.
std::vector<std::string> priorityNames();
// `text` in the colour of `priority`; plain for a priority the table does not know.
std::string inPriorityStyle(std::string_view priority, std::string_view text);
// The priority after the task's in the cycle; "" for one the table does not know.
std::string nextPriority(const nlohmann::json& task);

}  // namespace taskmodel
