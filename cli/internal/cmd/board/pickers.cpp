/*
 * Opens, moves and draws the detail view's three pickers, and turns a choice into an edit of the
 * held task. Each open function sets inputMode and seeds the picker state from the task's current
 * value. The key handlers change only that state, and the view functions draw it. The recurrence
 * and member lists share listCursor, which picks the cursor and row count by inputMode, so one set
 * of list keys serves whichever list is open. The member rows arrive in a message, and
 * onMembersLoaded opens that list only if the reply still applies.
 */
#include <algorithm>

#include "cli/internal/cmd/board/calendar.h"
#include "cli/internal/cmd/board/model.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

// The detail view's pickers: a month calendar for the due date, a list of recurrences and the
// members of the task's project for the assignee.
namespace cmd::board {

namespace {

// Both branches are two columns wide, so rows line up whether or not the cursor is on them.
std::string cursorMark(bool on) {
  return on ? ui::InfoStyle.render("> ") : "  ";
}

std::string currentMark(bool on) {
  return on ? ui::DimStyle.render(" (current)") : "";
}

}  // namespace

// Builds the assignee rows from a members reply: a leading unassign row (kind none), one row per
// object entry, and a trailing free-entry row (kind other) with an empty email. Entries that are
// not objects are skipped. For handle "ana", email "a@x" and role "owner" the label is "@ana (a@x)
// [owner]".
std::vector<memberOption> memberRows(const json& reply) {
  std::vector<memberOption> rows{{"None (unassign)", "none", "none"}};
  for (const json& member : api::AsSlice(api::AsMap(reply)["members"])) {
    if (!member.is_object()) {
      continue;
    }
    const std::string email = api::str(member, "email");
    const std::string handle = api::str(member, "handle");
    const std::string role = text::sanitizeLine(api::str(member, "role"));
    const std::string shownEmail = text::sanitizeLine(email);
    const std::string shownHandle = text::sanitizeLine(handle);
    std::string label = shownEmail;
    if (!handle.empty() && !email.empty()) {
      label = "@" + shownHandle + " (" + shownEmail + ")";
    } else if (email.empty()) {
      // A member known only by handle is shown by it rather than as an empty row.
      label = "@" + shownHandle;
    }
    if (!role.empty()) {
      label += " [" + role + "]";
    }
    // Only the label is sanitized; the value sent later is the raw email, or the raw handle when
    // the email is empty.
    rows.push_back({label, email.empty() ? handle : email, "member"});
  }
  rows.push_back({"Other...", "", "other"});
  return rows;
}

void boardModel::openCalendar() {
  inputMode = InputMode::DetailCal;
  // Starts on the task's due date, or on today when it has none or it doesn't parse as an ISO
  // date.
  const dates::Date start = dates::parseISODate(heldField("due_date")).value_or(deps->today());
  picker.calYear = start.year;
  picker.calMonth = start.month;
  picker.calDay = start.day;
}

void boardModel::openRecurrence() {
  inputMode = InputMode::DetailRecur;
  const std::string current = heldField("recurrence");
  // Row 0 is kept when the current recurrence matches no option; the first matching option wins.
  picker.recurrCursor = 0;
  for (int i = 0; i < static_cast<int>(recurrenceOptions.size()); ++i) {
    if (recurrenceOptions[i].value == current) {
      picker.recurrCursor = i;
      break;
    }
  }
}

// On an error it falls back to a free-text prompt prefilled with the current assignee. On success
// it puts the cursor on the row whose email equals the current assignee, or on the first row when
// none does.
BoardCmd boardModel::onMembersLoaded(const membersLoadedMsg& msg) {
  // Cleared before the staleness check, so a dropped reply still ends the loading state.
  loading = false;
  // Dropped when the user has left the task, or turned to another field, meanwhile.
  if (!detail.detailMode || inputMode != InputMode::None || heldField("id") != msg.requestedID ||
      editField != "assignee") {
    return {};
  }
  if (msg.err) {
    statusMsg = "Could not load members: " + *msg.err;
    statusIsError = true;
    openFieldPrompt("Assignee email ('none' to clear)...", heldField("assignee"));
    return {};
  }
  picker.memberOptions = msg.members;
  const std::string current = heldField("assignee");
  auto row = std::find_if(picker.memberOptions.begin(), picker.memberOptions.end(),
                          [&](const memberOption& option) { return option.email == current; });
  picker.memberCursor =
      row == picker.memberOptions.end() ? 0 : static_cast<int>(row - picker.memberOptions.begin());
  inputMode = InputMode::DetailMember;
  return {};
}

BoardCmd boardModel::moveCalendar(const tui::KeyMsg& key) {
  const dates::Date cursor{picker.calYear, picker.calMonth, picker.calDay};
  // calendarMove gives nothing for keys it doesn't handle, which leaves the cursor where it is.
  if (std::optional<dates::Date> moved = calendarMove(cursor, key.key)) {
    picker.calYear = moved->year;
    picker.calMonth = moved->month;
    picker.calDay = moved->day;
  }
  return {};
}

BoardCmd boardModel::calendarToday(const tui::KeyMsg&) {
  const dates::Date today = deps->today();
  picker.calYear = today.year;
  picker.calMonth = today.month;
  picker.calDay = today.day;
  return {};
}

BoardCmd boardModel::chooseDate(const tui::KeyMsg&) {
  // The chosen day is sent as its ISO date string.
  return closeAndEdit("due_date", dates::isoDate({picker.calYear, picker.calMonth, picker.calDay}));
}

BoardCmd boardModel::clearDate(const tui::KeyMsg&) {
  return closeAndEdit("due_date", taskmodel::kClear);
}

// Returns a reference to the open list's cursor along with its row count, so listDown and listUp
// move the right cursor; any mode other than DetailRecur is taken as the member list.
std::pair<int&, int> boardModel::listCursor() {
  if (inputMode == InputMode::DetailRecur) {
    return {picker.recurrCursor, static_cast<int>(recurrenceOptions.size())};
  }
  return {picker.memberCursor, static_cast<int>(picker.memberOptions.size())};
}

BoardCmd boardModel::listDown(const tui::KeyMsg&) {
  auto [cursor, rows] = listCursor();
  // Stops at the last row instead of wrapping.
  cursor = std::min(cursor + 1, rows - 1);
  return {};
}

BoardCmd boardModel::listUp(const tui::KeyMsg&) {
  auto [cursor, rows] = listCursor();
  // Stops at row 0.
  cursor = std::max(cursor - 1, 0);
  return {};
}

BoardCmd boardModel::chooseListRow(const tui::KeyMsg&) {
  if (inputMode == InputMode::DetailRecur) {
    const RecurrenceOption& option = recurrenceOptions[picker.recurrCursor];
    // An option with an empty value stands for free entry, so a prompt opens instead of an edit.
    if (option.value.empty()) {
      openFieldPrompt("Recurrence (e.g. every 5 days)...");
      return {};
    }
    return closeAndEdit("recurrence", std::string(option.value));
  }
  const memberOption& option = picker.memberOptions[picker.memberCursor];
  if (option.kind == "other") {
    openFieldPrompt("Assignee email...");
    return {};
  }
  // The unassign row sends taskmodel::kClear, not its own email field.
  return closeAndEdit("assignee",
                      option.kind == "none" ? std::string(taskmodel::kClear) : option.email);
}

std::string boardModel::viewCalendarPicker() const {
  const dates::Date cursor{picker.calYear, picker.calMonth, picker.calDay};
  return "\n" + renderCalendar(cursor, deps->today()) + "\n  " +
         ui::BoldStyle.render("Selected: ") + ui::InfoStyle.render(dates::isoDate(cursor)) +
         "\n\n" + helpLine(kCalendarKeys) + "\n";
}

std::string boardModel::viewRecurrencePicker() const {
  const std::string current = heldField("recurrence");
  std::string view = "\n" + ui::BoldStyle.render("Recurrence:") + "\n";
  for (int i = 0; i < static_cast<int>(recurrenceOptions.size()); ++i) {
    const RecurrenceOption& option = recurrenceOptions[i];
    // The free-entry and "none" options never get the current mark, even when the held value
    // matches them.
    const bool isCurrent =
        !option.value.empty() && option.value != "none" && option.value == current;
    view += cursorMark(i == picker.recurrCursor) + std::string(option.label) +
            currentMark(isCurrent) + "\n";
  }
  return view + "\n" + helpLine(kListPickerKeys) + "\n";
}

std::string boardModel::viewMemberPicker() const {
  const std::string current = heldField("assignee");
  std::string view = "\n" + ui::BoldStyle.render("Assignee:") + "\n";
  for (int i = 0; i < static_cast<int>(picker.memberOptions.size()); ++i) {
    const memberOption& option = picker.memberOptions[i];
    // Only rows of kind member can be current, so the unassign and free-entry rows are never
    // marked.
    const bool isCurrent = option.kind == "member" && option.email == current;
    view += cursorMark(i == picker.memberCursor) + option.label + currentMark(isCurrent) + "\n";
  }
  return view + "\n" + helpLine(kListPickerKeys) + "\n";
}

}  // namespace cmd::board
