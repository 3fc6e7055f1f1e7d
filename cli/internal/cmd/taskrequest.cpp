/*
 * Turns the flags of `task add`, `task edit` and `task list` into the JSON body of a request, or
 * into a refusal that carries a message beside an empty JSON object. Each builder sends only the
 * keys its flags call for. A due date typed as text is resolved against `today` by the dates
 * parser, and a parse error refuses the whole request. The edit builder sends the word "none" for
 * a field the user clears.
 */
#include "cli/internal/cmd/taskrequest.h"

#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/text/lower.h"

namespace cmd {

namespace {

using nlohmann::json;

// Priorities are matched exactly and case-sensitively, so "High" is refused.
bool isPriority(const std::string& p) {
  return p == "high" || p == "medium" || p == "low";
}

// The data is an empty JSON object and the message is set, so a refusal never carries a partial
// body.
TaskRequest refused(std::string message) {
  return TaskRequest{json::object(), std::move(message)};
}

// Case is folded first, so "None" and "NONE" count as well as "none".
bool isNone(const std::string& value) {
  return text::lowerUnicode(value) == "none";
}

}  // namespace

TaskRequest addTaskRequest(const AddFlags& flags, dates::Date today) {
  if (!isPriority(flags.priority)) {
    return refused("Invalid priority: " + flags.priority);
  }
  json data = {{"title", flags.title}, {"priority", flags.priority}};
  if (!flags.project.empty()) {
    data["project"] = flags.project;
  }
  if (!flags.description.empty()) {
    data["description"] = flags.description;
  }
  // The due date is sent resolved, not as typed, so "tomorrow" goes out as the parser's date for
  // the day after `today`.
  if (!flags.due.empty()) {
    auto due = dates::parseRelativeDate(flags.due, today);
    if (due.error) {
      return refused(*due.error);
    }
    data["due_date"] = due.date;
  }
  if (!flags.every.empty()) {
    data["recurrence"] = flags.every;
  }
  if (!flags.tags.empty()) {
    data["tags"] = flags.tags;
  }
  return TaskRequest{data, std::nullopt};
}

// "given" and "non-empty" differ on purpose: an empty --project clears the project, an empty
// --every sends an empty recurrence, an empty --title changes nothing.
TaskRequest editTaskRequest(const std::string& id, const EditFlags& flags, dates::Date today) {
  // The id is always sent; an edit with no other flags sends only it.
  json data = {{"id", id}};
  if (!flags.title.value.empty()) {
    data["title"] = flags.title.value;
  }
  if (flags.project.given) {
    data["project"] = flags.project.value.empty() ? "none" : flags.project.value;
  }
  if (!flags.priority.value.empty()) {
    if (!isPriority(flags.priority.value)) {
      return refused("Invalid priority: " + flags.priority.value);
    }
    data["priority"] = flags.priority.value;
  }
  if (!flags.description.value.empty()) {
    data["description"] = flags.description.value;
  }
  if (flags.due.given) {
    // Any case of "none" goes out as lowercase "none" and is never handed to the date parser.
    if (isNone(flags.due.value)) {
      data["due_date"] = "none";
    } else {
      auto due = dates::parseRelativeDate(flags.due.value, today);
      if (due.error) {
        return refused(*due.error);
      }
      data["due_date"] = due.date;
    }
  }
  if (flags.every.given) {
    data["recurrence"] = isNone(flags.every.value) ? "none" : flags.every.value;
  }
  if (flags.tagsGiven) {
    // Only a lone "none" clears the tags; ["none", "work"] is sent as that list.
    bool clear = flags.tags.size() == 1 && isNone(flags.tags[0]);
    data["tags"] = clear ? json("none") : json(flags.tags);
  }
  return TaskRequest{data, std::nullopt};
}

TaskRequest listTaskRequest(const ListFlags& flags, const std::string& email) {
  // --mine filters by the stored email, so without one the request is refused before any data is
  // built.
  if (flags.mine && email.empty()) {
    return refused("Not logged in");
  }
  // include_done is always present and is false unless --all is given.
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
  return TaskRequest{data, std::nullopt};
}

}  // namespace cmd
