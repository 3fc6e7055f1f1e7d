/*
 * Serves the task actions (list, get, add, edit, done, delete) over one tasks table. Every read
 * goes through the kVisibleTasks query, so a task the caller may not see behaves exactly like one
 * that does not exist. A stored row is read into TaskRow, changed there after checks on each
 * field, and written back inside one transaction. Each real change raises the row's version, and
 * an edit that names an older version is refused. Completing a recurring task inserts its next
 * occurrence in the same transaction.
 */
#include "devserver/tasks.h"

#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "devserver/accounts.h"
#include "devserver/projects.h"
#include "devserver/random.h"
#include "devserver/recurrence.h"
#include "devserver/registry.h"

// Tasks: a personal task is seen by whoever created it and whoever it is assigned to; a
// project's tasks by every member of the project.
namespace devserver {

namespace {

using nlohmann::json;

// project_id is NULL for a personal task; tags hold a JSON array as text, and assignee holds an
// address, not an account id.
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

// Task rows with their project's public ID and the assignee's handle, limited to those
// account ?1 may see.
const std::string kVisibleTasks =
    "SELECT t.id, t.public_id, t.creator_id, t.project_id, t.title, t.description, t.status, "
    "t.priority, t.due_date, t.recurrence, t.assignee, t.tags, t.version, t.created_at, "
    "p.public_id AS project_public_id, a.handle AS assignee_handle "
    "FROM tasks t LEFT JOIN projects p ON p.id = t.project_id "
    "LEFT JOIN accounts a ON a.email = t.assignee "
    "WHERE (t.creator_id = ?1 OR t.assignee = (SELECT email FROM accounts WHERE id = ?1) OR "
    "t.project_id IN (SELECT project_id FROM project_members WHERE account_id = ?1))";

// ?2: public ID.
const std::string kVisibleTask = kVisibleTasks + " AND t.public_id = ?2";

// ?2: include done; ?3: project row id or NULL; ?4: assignee address or ''; ?5: tag or ''.
const std::string kVisibleTaskList =
    kVisibleTasks +
    " AND (?2 = 1 OR t.status <> 'done') AND (?3 IS NULL OR t.project_id = ?3) "
    "AND (?4 = '' OR t.assignee = ?4) "
    "AND (?5 = '' OR EXISTS (SELECT 1 FROM json_each(t.tags) WHERE json_each.value = ?5)) "
    "ORDER BY t.id";

// A task's stored fields, as read or about to be written.
struct TaskRow {
  int64_t id = 0;
  std::string publicId;
  int64_t creatorId = 0;
  std::optional<int64_t> projectId;
  std::string title;
  std::string description;
  std::string status = "pending";
  std::string priority = "medium";
  std::string dueDate;
  std::string recurrence;
  std::string assignee;
  std::vector<std::string> tags;
  int64_t version = 1;
  std::string createdAt;

  // Leaves out id, publicId, creatorId, version and createdAt, so only fields an edit can change
  // decide whether the version moves.
  bool sameFields(const TaskRow& o) const {
    return projectId == o.projectId && title == o.title && description == o.description &&
           status == o.status && priority == o.priority && dueDate == o.dueDate &&
           recurrence == o.recurrence && assignee == o.assignee && tags == o.tags;
  }
};

const Registration kTaskStore{{.schema = kSchema}};

std::vector<std::string> tagsFromText(const std::string& text) {
  std::vector<std::string> tags;
  // Parsing without exceptions: malformed text is not an array and gives no tags, and non-string
  // elements are skipped.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_array()) {
    for (const auto& t : parsed) {
      if (t.is_string()) {
        tags.push_back(t.get<std::string>());
      }
    }
  }
  return tags;
}

TaskRow taskFromRow(const Row& row) {
  TaskRow t;
  t.id = row.integer("id");
  t.publicId = row.text("public_id");
  t.creatorId = row.integer("creator_id");
  if (!row.isNull("project_id")) {
    t.projectId = row.integer("project_id");
  }
  t.title = row.text("title");
  t.description = row.text("description");
  t.status = row.text("status");
  t.priority = row.text("priority");
  t.dueDate = row.text("due_date");
  t.recurrence = row.text("recurrence");
  t.assignee = row.text("assignee");
  t.tags = tagsFromText(row.text("tags"));
  t.version = row.integer("version");
  t.createdAt = row.text("created_at");
  return t;
}

// The record the service hands out. The project appears as its public ID, which names it
// unambiguously for every member.
json taskRecord(const Row& row) {
  TaskRow t = taskFromRow(row);
  return {
      {"id", t.publicId},
      {"title", t.title},
      {"status", t.status},
      {"priority", t.priority},
      {"project", row.text("project_public_id")},
      {"assignee", t.assignee},
      {"assignee_handle", row.text("assignee_handle")},
      {"due_date", t.dueDate},
      {"recurrence", t.recurrence},
      {"description", t.description},
      {"tags", t.tags},
      {"created_at", t.createdAt},
      {"version", t.version},
  };
}

Row requireVisibleRow(Context& ctx, const std::string& publicId) {
  auto row = ctx.db.queryOne(kVisibleTask, {ctx.caller().id, publicId});
  if (!row) {
    // A task that exists but is hidden from the caller gets the same 404 as one that does not
    // exist.
    throw ActionError(404, fmt::format("Task not found: {}", publicId));
  }
  return *row;
}

json recordOf(Context& ctx, const std::string& publicId) {
  return taskRecord(requireVisibleRow(ctx, publicId));
}

std::string timestamp(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  // UTC, in the form YYYY-MM-DDTHH:MM:SSZ, with tm_year and tm_mon moved from their 1900 and zero
  // bases.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string newPublicId(Database& db) {
  // Retries until a random value is not yet in use, checking against the tasks table only.
  for (;;) {
    std::string id = randomHex(3);
    if (!db.queryOne("SELECT 1 AS taken FROM tasks WHERE public_id = ?", {id})) {
      return id;
    }
  }
}

bool isClear(const json& value) {
  // Only the exact string "none" clears; any other value, null included, is not a clear.
  return value.is_string() && value.get<std::string>() == "none";
}

std::string checkedPriority(const std::string& priority) {
  if (priority != "high" && priority != "medium" && priority != "low") {
    throw ActionError(400, fmt::format("Invalid priority: {}", priority));
  }
  return priority;
}

std::string checkedDueDate(const std::string& date) {
  if (!isCalendarDate(date)) {
    throw ActionError(400, fmt::format("Invalid due date: {}", date));
  }
  return date;
}

std::string checkedRecurrence(const std::string& text) {
  if (!text.empty() && !parseRecurrence(text)) {
    throw ActionError(
        400, fmt::format("Invalid recurrence: {} (use daily, weekly, monthly, yearly or every N "
                         "days/weeks/months)",
                         text));
  }
  return text;
}

std::string checkedStatus(const std::string& status) {
  // "done" is missing on purpose in effect: only task.done can set it, so an edit cannot finish a
  // task without its recurrence running.
  if (status != "pending" && status != "in_progress" && status != "on_hold") {
    throw ActionError(400, fmt::format("Invalid status: {}", status));
  }
  return status;
}

std::string checkedTitle(const std::string& title) {
  if (title.empty()) {
    throw ActionError(400, "Title is required");
  }
  return title;
}

int64_t projectRowId(Context& ctx, const std::string& idOrAlias) {
  // Only projects the caller is a member of resolve, so an outsider's project ID or alias gives
  // 404.
  auto project = findMemberProject(ctx.db, ctx.caller().id, idOrAlias);
  if (!project) {
    throw ActionError(404, fmt::format("Project not found: {}", idOrAlias));
  }
  return project->id;
}

// An email address (lower-cased) or an @handle of an account.
std::string resolveAssignee(Context& ctx, const std::string& who) {
  // "@bob" looks up the handle "bob"; a lone "@" falls through and is refused below because it
  // starts with '@'.
  if (who.size() > 1 && who[0] == '@') {
    std::string handle = canonicalEmail(who.substr(1));
    auto account = findAccountByHandle(ctx.db, handle);
    if (!account) {
      throw ActionError(404, fmt::format("No user with handle @{}", handle));
    }
    return account->email;
  }
  // Anything without '@' ("bob") is refused; an address is accepted without checking that an
  // account holds it.
  if (who.find('@') == std::string::npos || who[0] == '@') {
    throw ActionError(400,
                      fmt::format("Invalid assignee: {} (use an email address or @handle)", who));
  }
  return canonicalEmail(who);
}

std::vector<std::string> textList(const json& value) {
  std::vector<std::string> out;
  // Anything but an array gives an empty list; non-string elements are dropped.
  if (value.is_array()) {
    for (const auto& v : value) {
      if (v.is_string()) {
        out.push_back(v.get<std::string>());
      }
    }
  }
  return out;
}

void insertTask(Database& db, TaskRow& t) {
  // Fills in t.publicId and t.id, which callers read afterwards to fetch the stored record.
  t.publicId = newPublicId(db);
  std::optional<int64_t> project = t.projectId;
  t.id = db.insert(
      "INSERT INTO tasks (public_id, creator_id, project_id, title, description, status, "
      "priority, due_date, recurrence, assignee, tags, version, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {t.publicId, t.creatorId, project ? Value(*project) : Value(nullptr), t.title, t.description,
       t.status, t.priority, t.dueDate, t.recurrence, t.assignee, json(t.tags).dump(), t.version,
       t.createdAt});
}

void updateTask(Database& db, const TaskRow& t) {
  // creator_id, public_id and created_at are never rewritten.
  db.execute(
      "UPDATE tasks SET project_id = ?, title = ?, description = ?, status = ?, priority = ?, "
      "due_date = ?, recurrence = ?, assignee = ?, tags = ?, version = ? WHERE id = ?",
      {t.projectId ? Value(*t.projectId) : Value(nullptr), t.title, t.description, t.status,
       t.priority, t.dueDate, t.recurrence, t.assignee, json(t.tags).dump(), t.version, t.id});
}

json listTasks(Context& ctx, const json& data) {
  // Only a JSON true includes done tasks; a missing field or a non-object body leaves them out.
  bool includeDone = data.is_object() && data.value("include_done", false) == true;
  std::string project = textField(data, "project");
  std::string assignee = textField(data, "assignee");
  Value projectId = project.empty() ? Value(nullptr) : Value(projectRowId(ctx, project));
  std::string assigneeEmail = assignee.empty() ? "" : resolveAssignee(ctx, assignee);
  json out = json::array();
  // Empty project, assignee or tag send NULL or "" for their parameter, which the query reads as
  // "no filter".
  for (const Row& row :
       ctx.db.query(kVisibleTaskList, {ctx.caller().id, int64_t(includeDone), projectId,
                                       assigneeEmail, textField(data, "tag")})) {
    out.push_back(taskRecord(row));
  }
  return out;
}

json getTask(Context& ctx, const json& data) {
  return recordOf(ctx, textField(data, "id"));
}

json addTask(Context& ctx, const json& data) {
  // No assignee or status is read here: a new task is unassigned and pending until edited.
  TaskRow t;
  t.creatorId = ctx.caller().id;
  t.title = checkedTitle(textField(data, "title"));
  std::string priority = textField(data, "priority");
  t.priority = priority.empty() ? "medium" : checkedPriority(priority);
  std::string project = textField(data, "project");
  if (!project.empty()) {
    t.projectId = projectRowId(ctx, project);
  }
  t.description = textField(data, "description");
  std::string due = textField(data, "due_date");
  t.dueDate = due.empty() ? "" : checkedDueDate(due);
  t.recurrence = checkedRecurrence(textField(data, "recurrence"));
  t.tags = textList(data.is_object() ? data.value("tags", json()) : json());
  t.createdAt = timestamp(ctx.now());
  // The insert and the read-back share one transaction, so the returned record is the row just
  // written, with its joined project ID.
  return ctx.db.transaction([&] {
    insertTask(ctx.db, t);
    return recordOf(ctx, t.publicId);
  });
}

// Applies the fields an edit names; `none` clears the fields that may be empty.
void applyEdit(Context& ctx, const json& data, TaskRow& t) {
  // A field sent as null counts as absent and leaves the stored value alone.
  auto has = [&](const char* key) { return data.contains(key) && !data[key].is_null(); };
  if (has("title")) {
    t.title = checkedTitle(textField(data, "title"));
  }
  if (has("status")) {
    t.status = checkedStatus(textField(data, "status"));
  }
  if (has("priority")) {
    t.priority = checkedPriority(textField(data, "priority"));
  }
  if (has("project")) {
    std::string project = textField(data, "project");
    // "none" and "" both make the task personal; any other value must be a project the caller
    // belongs to.
    t.projectId = isClear(data["project"]) || project.empty()
                      ? std::nullopt
                      : std::optional<int64_t>(projectRowId(ctx, project));
  }
  if (has("description")) {
    t.description = isClear(data["description"]) ? "" : textField(data, "description");
  }
  if (has("due_date")) {
    t.dueDate = isClear(data["due_date"]) ? "" : checkedDueDate(textField(data, "due_date"));
  }
  if (has("recurrence")) {
    t.recurrence =
        isClear(data["recurrence"]) ? "" : checkedRecurrence(textField(data, "recurrence"));
  }
  if (has("assignee")) {
    std::string who = textField(data, "assignee");
    // Title, status and priority have no "none": a title "none" is stored as given, and status
    // "none" is refused by checkedStatus.
    t.assignee = isClear(data["assignee"]) || who.empty() ? "" : resolveAssignee(ctx, who);
  }
  if (has("tags")) {
    // Any non-array other than "none" also gives an empty list through textList.
    t.tags = isClear(data["tags"]) ? std::vector<std::string>() : textList(data["tags"]);
  }
}

// The edit names the version it was based on; it must still be the stored one.
void checkVersion(const json& data, const TaskRow& stored) {
  // An edit without a version is applied whatever the stored version is.
  if (!data.contains("version") || data["version"].is_null()) {
    return;
  }
  const json& seen = data["version"];
  // Compared as doubles, so 3 and 3.0 both match a stored 3; a string "3" is not a number and gets
  // 409.
  if (!seen.is_number() || seen.get<double>() != static_cast<double>(stored.version)) {
    throw ActionError(409, "Task was changed by someone else. Reload and try again.");
  }
}

json editTask(Context& ctx, const json& data) {
  std::string id = textField(data, "id");
  // The read, the version check and the write run in one transaction, so no other write can slip
  // between check and update.
  return ctx.db.transaction([&] {
    TaskRow stored = taskFromRow(requireVisibleRow(ctx, id));
    checkVersion(data, stored);
    TaskRow edited = stored;
    applyEdit(ctx, data, edited);
    // An edit that changes nothing writes nothing and keeps the version, so a repeated edit with
    // the same version still succeeds.
    if (!edited.sameFields(stored)) {
      edited.version = stored.version + 1;
      updateTask(ctx.db, edited);
    }
    return recordOf(ctx, id);
  });
}

// The next occurrence of a completed recurring task, or nullopt when it does not recur.
std::optional<TaskRow> nextOccurrenceOf(const TaskRow& done, int64_t now) {
  auto rule = parseRecurrence(done.recurrence);
  if (!rule) {
    return std::nullopt;
  }
  // The copy keeps project, assignee, tags, title and recurrence; its id and publicId are replaced
  // by insertTask.
  TaskRow next = done;
  next.status = "pending";
  next.version = 1;
  // Counts from the old due date, or from today's UTC date when the task had none.
  next.dueDate = nextOccurrence(done.dueDate.empty() ? utcDate(now) : done.dueDate, *rule);
  next.createdAt = timestamp(now);
  return next;
}

json completeTask(Context& ctx, const json& data) {
  std::string id = textField(data, "id");
  return ctx.db.transaction([&] {
    TaskRow task = taskFromRow(requireVisibleRow(ctx, id));
    // Refused so a recurring task cannot spawn a second next occurrence.
    if (task.status == "done") {
      throw ActionError(400, fmt::format("Task is already done: {}", id));
    }
    task.status = "done";
    task.version += 1;
    // The completed row is written first, so its record shows done before the next occurrence is
    // added.
    updateTask(ctx.db, task);
    json reply = recordOf(ctx, id);
    if (auto next = nextOccurrenceOf(task, ctx.now())) {
      insertTask(ctx.db, *next);
      reply["next_task"] = recordOf(ctx, next->publicId);
    }
    return reply;
  });
}

json deleteTask(Context& ctx, const json& data) {
  std::string id = textField(data, "id");
  return ctx.db.transaction([&] {
    // Anyone who can see the task may delete it, not only its creator.
    TaskRow task = taskFromRow(requireVisibleRow(ctx, id));
    ctx.db.execute("DELETE FROM tasks WHERE id = ?", {task.id});
    return json{{"id", id}};
  });
}

const Registration kTasks{{
    .actions =
        {
            {"task.list", listTasks},
            {"task.get", getTask},
            {"task.add", addTask},
            {"task.edit", editTask},
            {"task.done", completeTask},
            {"task.delete", deleteTask},
        },
}};

}  // namespace

std::optional<TaskRef> findVisibleTask(Database& db, int64_t accountId,
                                       const std::string& publicId) {
  // The same visibility query the actions use, but a hidden task gives nullopt instead of an
  // error.
  auto row = db.queryOne(kVisibleTask, {accountId, publicId});
  if (!row) {
    return std::nullopt;
  }
  TaskRow t = taskFromRow(*row);
  return TaskRef{t.id, t.publicId, t.projectId};
}

}  // namespace devserver
