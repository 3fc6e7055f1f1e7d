#include <algorithm>

#include "cli/internal/cmd/board/calendar.h"
#include "cli/internal/cmd/board/model.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

// The detail view's pickers: a month calendar for the due date, a list of recurrences and the
// members of the task's project for the assignee.
namespace cmd {

namespace {

std::string cursorMark(bool on) {
  return on ? ui::InfoStyle.Render("> ") : "  ";
}

std::string currentMark(bool on) {
  return on ? ui::DimStyle.Render(" (current)") : "";
}

std::string pickerHelp() {
  return keyHelp({{"j/k", " navigate  "}, {"enter", " select  "}, {"esc", " cancel"}});
}

}  // namespace

bool boardModel::listRowChosen(const tui::KeyMsg& key, int& cursor, int rows) {
  if (isKey(key, "j") || isKey(key, "down")) {
    cursor = std::min(cursor + 1, rows - 1);
  } else if (isKey(key, "k") || isKey(key, "up")) {
    cursor = std::max(cursor - 1, 0);
  } else if (isKey(key, "esc")) {
    closePrompt();
  } else {
    return isKey(key, "enter");
  }
  return false;
}

std::vector<memberOption> memberRows(const json& reply) {
  std::vector<memberOption> rows{{"None (unassign)", "none", "none"}};
  for (const json& member : api::AsSlice(api::AsMap(reply)["members"])) {
    if (!member.is_object()) {
      continue;
    }
    const std::string email = api::str(member, "email");
    const std::string handle = api::str(member, "handle");
    const std::string role = api::str(member, "role");
    std::string label = email;
    if (!handle.empty() && !email.empty()) {
      label = "@" + handle + " (" + email + ")";
    } else if (email.empty()) {
      // A member known only by handle is shown by it rather than as an empty row.
      label = "@" + handle;
    }
    if (!role.empty()) {
      label += " [" + role + "]";
    }
    rows.push_back({label, email.empty() ? handle : email, "member"});
  }
  rows.push_back({"Other...", "", "other"});
  return rows;
}

void boardModel::openCalendar() {
  inputMode = mode::kDetailCal;
  const dates::Date start = parseISODate(heldField("due_date")).value_or(deps->today());
  calYear = start.year;
  calMonth = start.month;
  calDay = start.day;
}

void boardModel::openRecurrence() {
  inputMode = mode::kDetailRecur;
  const std::string current = heldField("recurrence");
  recurrCursor = 0;
  for (int i = 0; i < static_cast<int>(recurrenceOptions.size()); ++i) {
    if (recurrenceOptions[i].value == current) {
      recurrCursor = i;
      break;
    }
  }
}

boardCmd boardModel::onMembersLoaded(const membersLoadedMsg& msg) {
  loading = false;
  // Dropped when the user has left the task, or turned to another field, meanwhile.
  if (!detailMode || !inputMode.empty() || heldField("id") != msg.requestedID ||
      editField != "assignee") {
    return {};
  }
  if (msg.err) {
    statusMsg = "Could not load members: " + *msg.err;
    statusIsError = true;
    openFieldPrompt("Assignee email ('none' to clear)...", heldField("assignee"));
    return {};
  }
  memberOptions = msg.members;
  const std::string current = heldField("assignee");
  auto row = std::find_if(memberOptions.begin(), memberOptions.end(),
                          [&](const memberOption& option) { return option.email == current; });
  memberCursor = row == memberOptions.end() ? 0 : static_cast<int>(row - memberOptions.begin());
  inputMode = mode::kDetailMember;
  return {};
}

boardCmd boardModel::handleCalInput(const tui::KeyMsg& key) {
  const dates::Date cursor{calYear, calMonth, calDay};
  std::optional<dates::Date> moved;
  if (!key.paste) {
    moved = isKey(key, "t") ? deps->today() : calendarMove(cursor, key.key);
  }
  if (moved) {
    calYear = moved->year;
    calMonth = moved->month;
    calDay = moved->day;
    return {};
  }
  if (isKey(key, "enter")) {
    return closeAndEdit("due_date", isoDate(cursor));
  }
  if (isKey(key, "x") || isKey(key, "backspace")) {
    return closeAndEdit("due_date", "none");
  }
  if (isKey(key, "esc")) {
    closePrompt();
  }
  return {};
}

boardCmd boardModel::handleRecurInput(const tui::KeyMsg& key) {
  if (!listRowChosen(key, recurrCursor, static_cast<int>(recurrenceOptions.size()))) {
    return {};
  }
  const recurrenceOption& option = recurrenceOptions[recurrCursor];
  if (option.value.empty()) {
    openFieldPrompt("Recurrence (e.g. every 5 days)...", "");
    return {};
  }
  return closeAndEdit("recurrence", std::string(option.value));
}

boardCmd boardModel::handleMemberInput(const tui::KeyMsg& key) {
  if (!listRowChosen(key, memberCursor, static_cast<int>(memberOptions.size()))) {
    return {};
  }
  const memberOption& option = memberOptions[memberCursor];
  if (option.kind == "other") {
    openFieldPrompt("Assignee email...", "");
    return {};
  }
  return closeAndEdit("assignee", option.kind == "none" ? "none" : option.email);
}

std::string boardModel::viewPicker() const {
  if (inputMode == mode::kDetailCal) {
    return viewCalendarPicker();
  }
  if (inputMode == mode::kDetailRecur) {
    return viewRecurrencePicker();
  }
  return viewMemberPicker();
}

std::string boardModel::viewCalendarPicker() const {
  const dates::Date cursor{calYear, calMonth, calDay};
  return "\n" + renderCalendar(cursor, deps->today()) + "\n  " +
         ui::BoldStyle.Render("Selected: ") + ui::InfoStyle.Render(isoDate(cursor)) + "\n\n" +
         keyHelp({{"arrows", " navigate  "},
                  {"[/]", " month  "},
                  {"t", " today  "},
                  {"enter", " select  "},
                  {"x", " clear  "},
                  {"esc", " cancel"}}) +
         "\n";
}

std::string boardModel::viewRecurrencePicker() const {
  const std::string current = heldField("recurrence");
  std::string view = "\n" + ui::BoldStyle.Render("Recurrence:") + "\n";
  for (int i = 0; i < static_cast<int>(recurrenceOptions.size()); ++i) {
    const recurrenceOption& option = recurrenceOptions[i];
    const bool isCurrent =
        !option.value.empty() && option.value != "none" && option.value == current;
    view +=
        cursorMark(i == recurrCursor) + std::string(option.label) + currentMark(isCurrent) + "\n";
  }
  return view + "\n" + pickerHelp() + "\n";
}

std::string boardModel::viewMemberPicker() const {
  const std::string current = heldField("assignee");
  std::string view = "\n" + ui::BoldStyle.Render("Assignee:") + "\n";
  for (int i = 0; i < static_cast<int>(memberOptions.size()); ++i) {
    const memberOption& option = memberOptions[i];
    const bool isCurrent = option.kind == "member" && option.email == current;
    view += cursorMark(i == memberCursor) + option.label + currentMark(isCurrent) + "\n";
  }
  return view + "\n" + pickerHelp() + "\n";
}

}  // namespace cmd
