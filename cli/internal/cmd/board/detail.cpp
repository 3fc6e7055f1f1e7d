/*
 * Draws the detail view and handles its keys: moving the field cursor, stepping status and
 * priority in place, and opening a prompt, the description editor or a picker for the other
 * fields. Drawing reads shownTask, a printable copy of detail.detailTask, while edits start from
 * heldField values of the held task. A prompt records the raw held value (promptHeld) and the text
 * it was filled with (promptFilled), so that saving untouched text sends the held value back
 * rather than its sanitized display form.
 */
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/taskmodel/priority.h"
#include "cli/internal/taskmodel/status.h"
#include "cli/internal/text/bidi.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/tui/text.h"
#include "cli/internal/ui/styles.h"

// The detail view of one task: its nine fields, their keys, the field prompt and the
// description editor.
namespace cmd::board {

namespace {

// 57 bytes plus "..." makes a preview of at most 60 bytes.
constexpr size_t kDescriptionPreviewBytes = 57;
constexpr int kLabelWidth = 13;
// Index of the description row in detailFields; with the cursor there, a multi-line description is
// shown in full.
constexpr int kDescriptionField = 8;

std::string statusValue(const std::string& status) {
  const taskmodel::Status* row = taskmodel::findStatus(status);
  // An unknown status, or one without a detail style, is shown plain.
  return row && row->detailStyle ? row->detailStyle->render(status) : status;
}

std::string priorityValue(const json& task) {
  const std::string priority = taskmodel::priorityOf(task);
  return taskmodel::inPriorityStyle(priority, priority);
}

// The first line of a description, shortened to 57 bytes (never inside a character).
std::string descriptionPreview(const std::string& description) {
  // Without a line break the whole description is the first line.
  std::string first = description.substr(0, description.find('\n'));
  if (first.size() <= kDescriptionPreviewBytes) {
    return first;
  }
  size_t cut = kDescriptionPreviewBytes;
  // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a character's first
  // byte; if a three-byte character starts at byte 56, the cut moves from 57 to 56.
  while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text::closeBidi(first.substr(0, cut)) + "...";
}

// A held value as a prompt shows it: a text with visible stand-ins, a list of texts joined
// by ", ".
std::string promptText(const json& held) {
  if (held.is_array()) {
    std::vector<std::string> shown;
    for (const json& item : held) {
      shown.push_back(text::sanitizeLine(item.get<std::string>()));
    }
    return fmt::format("{}", fmt::join(shown, ", "));
  }
  // Null or other non-string held values fill the prompt with nothing.
  return held.is_string() ? text::sanitizeLine(held.get<std::string>()) : "";
}

}  // namespace

json boardModel::shownTask() const {
  // Drawing goes through this printable copy, never through the raw task.
  return detail.detailTask ? api::printable(*detail.detailTask) : json::object();
}

std::string boardModel::detailFieldValue(const DetailField& field) const {
  const std::string key(field.key);
  const json shown = shownTask();
  const std::string value = api::str(shown, key);
  if (key == "status") {
    return statusValue(value);
  }
  if (key == "priority") {
    return priorityValue(shown);
  }
  if (key == "assignee") {
    // An empty field shows a dim dash; title is the only key shown as it is, even when empty.
    return value.empty() ? taskmodel::orDash(value, ui::DimStyle) : taskmodel::assigneeLabel(shown);
  }
  if (key == "due_date") {
    return value.empty() ? taskmodel::orDash(value, ui::DimStyle)
                         : dates::formatDueDate(value, deps->today());
  }
  if (key == "tags") {
    return taskmodel::orDash(fmt::format("{}", fmt::join(taskmodel::tagsOf(shown), ", ")),
                             ui::DimStyle);
  }
  if (key == "description") {
    return value.empty() ? taskmodel::orDash(value, ui::DimStyle) : descriptionPreview(value);
  }
  if (key == "title") {
    return value;
  }
  return taskmodel::orDash(value, ui::DimStyle);
}

std::string boardModel::detailFieldHint(const DetailField& field) const {
  std::string_view hint;
  if (field.key == "status") {
    const taskmodel::Status* status = taskmodel::findStatus(heldField("status"));
    hint = status ? status->nextHint : "";
  } else if (field.key == "priority") {
    hint = "enter: cycle";
  }
  return hint.empty() ? "" : ui::DimStyle.render(fmt::format("  {}", hint));
}

std::string boardModel::viewDetail() const {
  const json shown = shownTask();
  std::string view =
      ui::DimStyle.render("ID: ") + ui::InfoStyle.render(api::str(shown, "id")) + "\n";
  view += ui::BoldStyle.render(api::str(shown, "title")) + "\n\n";
  // The row at detailCursor is marked with "> ".
  for (int i = 0; i < static_cast<int>(detailFields.size()); ++i) {
    const DetailField& field = detailFields[i];
    const std::string mark = i == detail.detailCursor ? ui::InfoStyle.render("> ") : "  ";
    // The label and its colon are padded on the left side to 13 columns, so every value starts in
    // the same column.
    const std::string label = fmt::format("{:<{}}", std::string(field.label) + ":", kLabelWidth);
    view += mark + ui::DimStyle.render(label) + " " + detailFieldValue(field) +
            detailFieldHint(field) + "\n";
  }
  const std::string description = api::str(shown, "description");
  // The full description appears only when it spans more than one line.
  if (detail.detailCursor == kDescriptionField && description.find('\n') != std::string::npos) {
    view += "\n";
    for (const std::string& line : tui::splitLines(description)) {
      view += "    " + line + "\n";
    }
  }
  const std::string created = api::str(shown, "created_at");
  view += "\n" + ui::DimStyle.render("  Created: " + (created.empty() ? "N/A" : created)) + "\n";
  if (!statusMsg.empty()) {
    view += "\n" + statusLine() + "\n";
  }
  // The footer depends on the input mode: field prompt, description editor, one of three pickers,
  // or the plain key help.
  if (inputMode == InputMode::DetailEdit) {
    view += "\n" +
            ui::BoldStyle.render(fmt::format("Edit {}", detailFields[detail.detailCursor].label)) +
            ": " + input.View() + "\n\n" + helpLine(keysNow()) + "\n";
  } else if (inputMode == InputMode::DetailDesc) {
    view += "\n" + ui::BoldStyle.render("Edit Description:") + "\n" + detail.descInput.View() +
            "\n\n" + helpLine(keysNow()) + "\n";
  } else if (inputMode == InputMode::DetailCal) {
    view += viewCalendarPicker();
  } else if (inputMode == InputMode::DetailRecur) {
    view += viewRecurrencePicker();
  } else if (inputMode == InputMode::DetailMember) {
    view += viewMemberPicker();
  } else {
    view += "\n" + helpLine(keysNow()) + "\n";
  }
  return view;
}

BoardCmd boardModel::nextField(const tui::KeyMsg&) {
  const int lastField = static_cast<int>(detailFields.size()) - 1;
  // Clamped at the last field; the cursor does not wrap around.
  detail.detailCursor = std::min(detail.detailCursor + 1, lastField);
  return {};
}

BoardCmd boardModel::previousField(const tui::KeyMsg&) {
  detail.detailCursor = std::max(detail.detailCursor - 1, 0);
  return {};
}

BoardCmd boardModel::removeHeldTask(const tui::KeyMsg&) {
  return removeTask(client, heldField("id"));
}

BoardCmd boardModel::backToBoard(const tui::KeyMsg&) {
  leaveDetail();
  return {};
}

void boardModel::leaveDetail() {
  detail.detailMode = false;
  detail.detailTask.reset();
  detail.detailRequest.clear();
}

BoardCmd boardModel::enterDetailField(const tui::KeyMsg&) {
  const DetailField& field = detailFields[detail.detailCursor];
  const std::string id = heldField("id");
  // Status moves to the next status in the table: starting and finishing use their own service
  // calls, other steps a plain edit, and a status with no next does nothing.
  if (field.key == "status") {
    const taskmodel::Status* status = taskmodel::findStatus(heldField("status"));
    if (!status || status->next.empty()) {
      return {};
    }
    if (status->next == taskmodel::kInProgress) {
      return startTask(client, id);
    }
    if (status->next == taskmodel::kDone) {
      return markDone(client, id);
    }
    return editHeldTask(id, "status", std::string(status->next));
  }
  if (field.key == "priority") {
    // Priority moves to its next value straight from the held task, with no prompt.
    return editHeldTask(id, "priority", taskmodel::nextPriority(*detail.detailTask));
  }
  // saveFieldPrompt copies these before closePrompt runs, so the save goes to this task and field.
  editTarget = id;
  editField = field.key;
  if (field.key == "title" || field.key == "project") {
    openFieldPrompt(fmt::format("New {} ('none' to clear)...", field.label), heldField(field.key));
  } else if (field.key == "assignee") {
    // With a project, its members are loaded for a picker; without one, the assignee is typed as
    // an email.
    if (const std::string project = heldField("project"); !project.empty()) {
      loading = true;
      return loadMembers(client, project, id);
    }
    openFieldPrompt("Assignee email ('none' to clear)...", heldField("assignee"));
  } else if (field.key == "due_date") {
    openCalendar();
  } else if (field.key == "recurrence") {
    openRecurrence();
  } else if (field.key == "tags") {
    openFieldPrompt("Tags (comma-separated, 'none' to clear)...",
                    taskmodel::tagsOf(*detail.detailTask));
  } else {
    inputMode = InputMode::DetailDesc;
    // The editor is the window's width less 6, but never narrower than 40 columns.
    detail.descInput.setWidth(std::max(width - 6, 40));
    detail.promptHeld = heldField("description");
    // promptFilled records the sanitized text the editor starts with, for unchangedHeld to compare
    // against.
    detail.descInput.setValue(text::sanitizeLines(detail.promptHeld.get<std::string>()));
    detail.promptFilled = detail.descInput.value();
    detail.descInput.focus();
  }
  return {};
}

void boardModel::openFieldPrompt(const std::string& placeholder, const json& held) {
  inputMode = InputMode::DetailEdit;
  input.setPlaceholder(placeholder);
  input.setValue(promptText(held));
  detail.promptFilled = input.value();
  detail.promptHeld = held;
  input.focus();
}

std::optional<json> boardModel::unchangedHeld(const std::string& text) const {
  if (text.empty() || detail.promptHeld.is_null() || text != text::trimSpace(detail.promptFilled)) {
    return std::nullopt;
  }
  return detail.promptHeld;
}

BoardCmd boardModel::saveFieldPrompt(const tui::KeyMsg&) {
  const std::string text = text::trimSpace(input.value());
  const std::string id = editTarget;
  const std::string field = editField;
  const std::optional<json> held = unchangedHeld(text);
  // Runs after editTarget and editField are copied.
  closePrompt();
  return held ? editHeldTask(id, field, *held) : saveDetailText(id, field, text);
}

BoardCmd boardModel::saveDetailText(const std::string& id, const std::string& field,
                                    const std::string& text) {
  // Recurrence is the only field where empty text clears it; for the others empty text saves
  // nothing.
  if (field == "recurrence") {
    const bool clear = text.empty() || taskmodel::asksToClear(field, text);
    return editHeldTask(id, field, clear ? std::string(taskmodel::kClear) : text);
  }
  if (text.empty()) {
    return {};
  }
  if (field == "assignee") {
    if (taskmodel::asksToClear(field, text)) {
      return editHeldTask(id, field, text);
    }
    // Typed text may be an alias from the configuration; when none matches it is sent as typed.
    auto [resolved, found] = config::ResolveAlias(deps->config().record(), text);
    return editHeldTask(id, field, found ? resolved : text);
  }
  if (field == "tags") {
    if (taskmodel::asksToClear(field, text)) {
      return editHeldTask(id, field, taskmodel::kClear);
    }
    // Tags go as a split list through editTaskTags, with the version held for this task.
    return editTaskTags(client, text, id, versionFor(id));
  }
  return editHeldTask(id, field, text);
}

BoardCmd boardModel::typeInDescription(const tui::KeyMsg& key) {
  detail.descInput.Update(key);
  return {};
}

BoardCmd boardModel::saveDescription(const tui::KeyMsg&) {
  const std::string text = text::trimSpace(detail.descInput.value());
  if (const std::optional<json> held = unchangedHeld(text)) {
    return closeAndEdit("description", *held);
  }
  // Emptying the description asks the service to clear it.
  return closeAndEdit("description", text.empty() ? std::string(taskmodel::kClear) : text);
}

BoardCmd boardModel::closeAndEdit(const std::string& field, const json& value) {
  const std::string id = editTarget;
  closePrompt();
  return editHeldTask(id, field, value);
}

}  // namespace cmd::board
