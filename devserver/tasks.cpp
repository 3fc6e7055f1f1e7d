#include "devserver/tasks.h"

#include "devserver/registry.h"

namespace devserver {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tasks (
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  creator_id INTEGER NOT NULL,
  project_id INTEGER,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'pending',
  priority TEXT NOT NULL DEFAULT 'medium',
  due_date TEXT NOT NULL DEFAULT '',
  recurrence TEXT NOT NULL DEFAULT '',
  assignee TEXT NOT NULL DEFAULT '',
  tags TEXT NOT NULL DEFAULT '[]',
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS tasks_project ON tasks(project_id);
)sql";

const Registration kTaskStore{{.schema = kSchema}};

}  // namespace

std::optional<TaskRef> findVisibleTask(Database& db, int64_t accountId,
                                       const std::string& publicId) {
  auto row = db.queryOne(
      "SELECT t.id, t.public_id, t.project_id FROM tasks t WHERE t.public_id = ? AND ("
      "t.creator_id = ? "
      "OR t.assignee = (SELECT email FROM accounts WHERE id = ?) "
      "OR t.project_id IN (SELECT project_id FROM project_members WHERE account_id = ?))",
      {publicId, accountId, accountId, accountId});
  if (!row)
    return std::nullopt;
  TaskRef ref{row->integer("id"), row->text("public_id"), std::nullopt};
  if (!row->isNull("project_id"))
    ref.projectId = row->integer("project_id");
  return ref;
}

}  // namespace devserver
