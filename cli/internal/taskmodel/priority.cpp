/*
 * Answers questions about priorities from the kPriorities table. Each lookup is a linear search by
 * wire name in findPriority, and a name the table lacks gets plain text or "" back.
 */
#include "cli/internal/taskmodel/priority.h"

#include "cli/internal/api/client.h"

namespace taskmodel {

namespace {

const Priority* findPriority(std::string_view wire) {
  for (const Priority& priority : kPriorities) {
    if (priority.wire == wire) {
      return &priority;
    }
  }
  return nullptr;
}

}  // namespace

std::string priorityOf(const nlohmann::json& task) {
  std::string priority = api::str(task, "priority");
  return priority.empty() ? std::string(kDefaultPriority) : priority;
}

bool isPriority(std::string_view text) {
  return findPriority(text) != nullptr;
}

std::vector<std::string> priorityNames() {
  std::vector<std::string> names;
  for (const Priority& priority : kPriorities) {
    names.emplace_back(priority.wire);
  }
  return names;
}

std::string inPriorityStyle(std::string_view priority, std::string_view text) {
  const Priority* row = findPriority(priority);
  return row ? row->style->render(text) : std::string(text);
}

std::string nextPriority(const nlohmann::json& task) {
  // A task with no priority counts as "medium" and so moves to "high", while an unknown name such
  // as "urgent" gives "".
  const Priority* row = findPriority(priorityOf(task));
  return row ? std::string(row->next) : "";
}

}  // namespace taskmodel
