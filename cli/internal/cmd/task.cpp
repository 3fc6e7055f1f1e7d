#include <iostream>
#include <sstream>

#include "cli/internal/cmd/cmd.h"

namespace cmd {

bool confirm(const std::string& prompt) {
  std::cout << prompt << " [y/N] " << std::flush;
  auto line = readLine();
  if (!line) return false;
  std::istringstream words(*line);
  std::string first;
  words >> first;
  return first == "y" || first == "Y";
}

void addTaskCommands(command::Command& root) {
  auto& add = root.addCommand("add [title]", "Add a new task");
  add.args = command::ExactArgs(1);
  add.run = notBuilt;

  auto& list = root.addCommand("list", "List tasks");
  list.run = notBuilt;

  struct IdCommand {
    const char* use;
    const char* help;
    command::CompleteFunc complete;
  };
  const IdCommand idCommands[] = {
      {"show [task_id]", "Show task details", completeTaskIDs},
      {"edit [task_id]", "Edit a task", completeTaskIDs},
      {"start [task_id]", "Mark a task as in progress", completePendingTaskIDs},
      {"hold [task_id]", "Put a task on hold (waiting on others)", completeActiveTaskIDs},
      {"reset [task_id]", "Reset a task back to pending", completeTaskIDs},
      {"done [task_id]", "Mark a task as done", completeActiveTaskIDs},
      {"grab [task_id]", "Assign a task to yourself", completeTaskIDs},
  };
  for (const auto& ic : idCommands) {
    auto& c = root.addCommand(ic.use, ic.help);
    c.args = command::ExactArgs(1);
    c.completeArgs = ic.complete;
    c.run = notBuilt;
  }

  auto& assign = root.addCommand("assign [task_id] [email]", "Assign a task to someone");
  assign.args = command::ExactArgs(2);
  assign.completeArgs = completeByPosition({completeTaskIDs, completeAssigneeEmail});
  assign.run = notBuilt;

  auto& rm = root.addCommand("rm [task_id]", "Remove a task");
  rm.args = command::ExactArgs(1);
  rm.completeArgs = completeTaskIDs;
  rm.run = notBuilt;
}

}  // namespace cmd
