#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/internal/ui/styles.h"

// The statuses a task moves through, and what each surface shows for them. The list's status
// icons are ui::StatusIcon's.
namespace taskmodel {

inline constexpr std::string_view kPending = "pending";
inline constexpr std::string_view kInProgress = "in_progress";
inline constexpr std::string_view kOnHold = "on_hold";
inline constexpr std::string_view kDone = "done";

struct Status {
  std::string_view wire;         // as the service writes it
  int column;                    // the board's column, left to right; -1 when none shows it
  std::string_view columnTitle;  // that column's heading
  std::string_view listMark;     // in front of a list_tasks line
  // The status in the board's detail view (nullptr: plain). It differs from the list's icon
  // on purpose: the detail view leaves on_hold plain where the icon shows it in InfoStyle.
  const ui::Style* detailStyle;
  std::string_view next;      // where "enter" on the detail view's status moves it ("": nowhere)
  std::string_view nextHint;  // the hint beside that field
  // What a move into the status says before the task's title ("Started: Buy milk"), and the
  // label's style on the command line; "" for done, whose answer is a text of its own.
  std::string_view movedLabel;
  const ui::Style* movedStyle;
};

inline constexpr std::array<Status, 4> kStatuses{{
    {kPending, 0, "Pending", "[ ]", nullptr, kInProgress, "enter: start", "Reset:", &ui::DimStyle},
    {kInProgress, 1, "In Progress", "[~]", &ui::WarnStyle, kOnHold, "enter: on hold",
     "Started:", &ui::WarnStyle},
    {kOnHold, 2, "On Hold", "[=]", nullptr, kDone, "enter: done", "On hold:", &ui::InfoStyle},
    {kDone, -1, "", "[x]", &ui::SuccessStyle, "", "", "", nullptr},
}};

inline constexpr int kColumnCount = 3;

// The row of a status; nullptr for a text that is none of them.
const Status* findStatus(std::string_view wire);
// The status the board's column (0 .. kColumnCount-1) holds.
const Status& statusInColumn(int column);
// The board column a task belongs in by its status; -1 for one no column shows (done).
int columnOf(const nlohmann::json& task);
// The mark of a list_tasks line; a status the table does not know is marked as pending.
std::string_view listMark(std::string_view status);

}  // namespace taskmodel
