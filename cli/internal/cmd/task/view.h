#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

// What the task commands print, as functions of the service's replies. Each text ends with
// a line break.
namespace cmd::task {

// `task list`: "No tasks found." or the table of the reply's tasks, fitted to the width.
std::string taskListText(const nlohmann::json& reply, dates::Date today, int terminalWidth);
// The assignee cell of the table: @handle, the address's local part, or the address.
std::string assigneeCell(const nlohmann::json& task);
// `task show`: every field of one task, line by line.
std::string taskDetailsText(const nlohmann::json& task, dates::Date today);

// "Created task: <title> (<id>)", with the due date and a recurrence mark when set.
std::string createdTaskLine(const nlohmann::json& task, dates::Date today);
// The label in its style, a space and the reply's title ("Started: Buy milk").
std::string titledLine(const ui::Style& style, std::string_view label, const nlohmann::json& task);
// "Completed: <title>", then "↻ Next: <id> (due ...)" when the service made a next occurrence.
std::string completedText(const nlohmann::json& reply, dates::Date today);
// "Grabbed: <title> → <email>"; the email is the stored one, shown as harmless text.
std::string grabbedLine(const nlohmann::json& task, const std::string& email);
std::string assignedLine(const nlohmann::json& task);
std::string deletedLine(const std::string& id);

}  // namespace cmd::task
