/*
 * Finds kStatuses rows by wire name or by board column, and derives a task's column and list mark
 * from them.
 */
#include "cli/internal/taskmodel/status.h"

#include "cli/internal/api/client.h"

namespace taskmodel {

const Status* findStatus(std::string_view wire) {
  for (const Status& status : kStatuses) {
    if (status.wire == wire) {
      return &status;
    }
  }
  return nullptr;
}

const Status& statusInColumn(int column) {
  for (const Status& status : kStatuses) {
    if (status.column == column) {
      return status;
    }
  }
  // A column no row holds, such as -1 or 5, falls back to the first row, which is pending.
  return kStatuses.front();
}

int columnOf(const nlohmann::json& task) {
  const Status* status = findStatus(api::str(task, "status"));
  return status ? status->column : -1;
}

std::string_view listMark(std::string_view status) {
  const Status* row = findStatus(status);
  return row ? row->listMark : findStatus(kPending)->listMark;
}

}  // namespace taskmodel
