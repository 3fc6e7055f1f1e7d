/*
 * Turns parsed command-line flags into the JSON data the task add, edit and list actions send,
 * checking priority and due dates locally. Each builder returns either the data with no error or
 * an empty object with the refusal message. Optional fields are added only when the flags supply
 * them, and edit sends taskmodel::kClear for fields the user asked to clear.
 */
#include "cli/internal/cmd/task/request.h"

#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"

namespace cmd::task {

namespace {

using nlohmann::json;

// A refusal pairs an empty object with the message; callers check the error before using the
// value.
outcome::Result<json> refused(std::string message) {
  return outcome::Result<json>{json::object(), std::move(message)};
}

}  // namespace

outcome::Result<json> addTaskRequest(const AddFlags& flags, dates::Date today) {
  if (!taskmodel::isPriority(flags.priority)) {
    return refused("Invalid priority: " + flags.priority);
  }
  // Title and priority are always sent; the other fields only when non-empty.
  json data = {{"title", flags.title}, {"priority", flags.priority}};
  if (!flags.project.empty()) {
    data["project"] = flags.project;
  }
  if (!flags.description.empty()) {
    data["description"] = flags.description;
  }
  if (!flags.due.empty()) {
    // The due text is resolved against today, and a parse error becomes the refusal carrying the
    // parser's own message.
    auto due = dates::parseRelativeDate(flags.due, today);
    if (due.error) {
      return refused(*due.error);
    }
    data["due_date"] = due.value;
  }
  if (!flags.every.empty()) {
    data["recurrence"] = flags.every;
  }
  if (!flags.tags.empty()) {
    data["tags"] = flags.tags;
  }
  return outcome::Result<json>{data, std::nullopt};
}

// "given" and "non-empty" differ on purpose: an empty --project clears the project, an empty
// --every sends an empty recurrence, an empty --title changes nothing.
outcome::Result<json> editTaskRequest(const std::string& id, const EditFlags& flags,
                                      dates::Date today) {
  json data = {{"id", id}};
  if (!flags.title.value.empty()) {
    data["title"] = flags.title.value;
  }
  if (flags.project.given) {
    // A given but empty --project is sent as taskmodel::kClear.
    data["project"] =
        flags.project.value.empty() ? std::string(taskmodel::kClear) : flags.project.value;
  }
  if (!flags.priority.value.empty()) {
    if (!taskmodel::isPriority(flags.priority.value)) {
      return refused("Invalid priority: " + flags.priority.value);
    }
    data["priority"] = flags.priority.value;
  }
  if (!flags.description.value.empty()) {
    data["description"] = flags.description.value;
  }
  if (flags.due.given) {
    // asksToClear decides per field whether the value means clearing; otherwise the date is parsed
    // as in addTaskRequest.
    if (taskmodel::asksToClear("due_date", flags.due.value)) {
      data["due_date"] = taskmodel::kClear;
    } else {
      auto due = dates::parseRelativeDate(flags.due.value, today);
      if (due.error) {
        return refused(*due.error);
      }
      data["due_date"] = due.value;
    }
  }
  if (flags.every.given) {
    data["recurrence"] = taskmodel::asksToClear("recurrence", flags.every.value)
                             ? std::string(taskmodel::kClear)
                             : flags.every.value;
  }
  if (flags.tagsGiven) {
    // Tags clear only when exactly one tag is given and it asks to clear; a clearing value among
    // several tags is sent as an ordinary tag.
    bool clear = flags.tags.size() == 1 && taskmodel::asksToClear("tags", flags.tags[0]);
    data["tags"] = clear ? json(taskmodel::kClear) : json(flags.tags);
  }
  return outcome::Result<json>{data, std::nullopt};
}

outcome::Result<json> listTaskRequest(const ListFlags& flags, const std::string& email) {
  // --mine needs the stored email, so it is checked before any data is built.
  if (flags.mine && email.empty()) {
    return refused("Not logged in");
  }
  // include_done is always sent, false unless --all was given.
  json data = {{"include_done", flags.all}};
  if (!flags.project.empty()) {
    data["project"] = flags.project;
  }
  if (flags.mine) {
    data["assignee"] = email;
  }
  if (!flags.tag.empty()) {
    data["tag"] = flags.tag;
  }
  return outcome::Result<json>{data, std::nullopt};
}

}  // namespace cmd::task
