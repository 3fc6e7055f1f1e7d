// The service's task actions spoken to directly: who sees which task, the values it refuses,
// the `none` markers, and the version check of edits.

#include <string>

#include "devserver/tasks.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"

namespace {

using nlohmann::json;

// Outcome of one action call: the HTTP status, the envelope's "data" member and its "error"
// message, which fall back to null and an empty string when the envelope lacks them.
struct Reply {
  long status = 0;
  json data;
  std::string error;
};

class TaskServiceTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    ana_ = server().seedAccount("ana@example.com", "ana");
    bob_ = server().seedAccount("bob@example.com", "bob");
  }

  Reply call(const std::string& action, const json& data, const std::string& key) {
    auto reply = e2e::postAction(action, data.dump(), key);
    // Parsing with exceptions off means a reply body that is not JSON does not throw at this step.
    json envelope = json::parse(reply.body, nullptr, false);
    return Reply{reply.status, envelope.value("data", json()), envelope.value("error", "")};
  }

  // A status other than 200 is recorded as a non-fatal failure and the test goes on, getting an
  // empty id if the reply carries none.
  std::string add(const json& data, const std::string& key) {
    Reply r = call("task.add", data, key);
    EXPECT_EQ(r.status, 200) << r.error;
    return r.data.value("id", "");
  }

  // The result of queryOne is dereferenced without a check, so the account must already exist.
  int64_t accountId(const std::string& email) {
    return server()
        .db()
        .queryOne("SELECT id FROM accounts WHERE email = ?", {email})
        ->integer("id");
  }

  // A project of Ana's with Bob as a member.
  void seedSharedProject() {
    // The project has public id "p1" and alias "team", and later tests refer to it by either name.
    int64_t project = server().db().insert(
        "INSERT INTO projects (public_id, owner_id, name, alias, created_at) "
        "VALUES ('p1', ?, 'Team', 'team', 0)",
        {accountId("ana@example.com")});
    // Ana is both the project's owner_id and an "owner" member row, while Bob is only a member.
    const std::pair<std::string, std::string> members[] = {{"ana@example.com", "owner"},
                                                           {"bob@example.com", "member"}};
    for (const auto& [email, role] : members) {
      server().db().execute(
          "INSERT INTO project_members (project_id, account_id, role, joined_at) VALUES (?, ?, ?, "
          "0)",
          {project, accountId(email), role});
    }
  }

  std::string ana_;
  std::string bob_;
};

// New tasks start as pending with medium priority, no project, no tags and version 1.
TEST_F(TaskServiceTest, NewTasksHaveShortIdsAndFullRecords) {
  std::string id = add({{"title", "Buy milk"}}, ana_);
  EXPECT_EQ(id.size(), 6u);
  // An id is six characters, all lowercase hexadecimal digits.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  json task = call("task.get", {{"id", id}}, ana_).data;
  EXPECT_EQ(task["title"], "Buy milk");
  EXPECT_EQ(task["status"], "pending");
  EXPECT_EQ(task["priority"], "medium");
  EXPECT_EQ(task["project"], "");
  EXPECT_EQ(task["tags"], json::array());
  EXPECT_EQ(task["version"], 1);
  // Only the length of the creation time is checked, not its contents.
  EXPECT_EQ(task["created_at"].get<std::string>().size(), 20u);
  EXPECT_NE(add({{"title", "Second"}}, ana_), id);
}

struct Refusal {
  std::string action;
  json data;
  long status;
  std::string error;
};

TEST_F(TaskServiceTest, RefusesBadValuesWithItsOwnMessages) {
  std::string id = add({{"title", "T"}}, ana_);
  // Each case names the exact status and message expected. For example, 2026-02-29 is refused
  // because 2026 is not a leap year, "High" shows that priority matching is case-sensitive, and
  // "done" is not accepted as an edited status.
  const Refusal cases[] = {
      {"task.add", {{"title", ""}}, 400, "Title is required"},
      {"task.add", {{"title", "x"}, {"priority", "urgent"}}, 400, "Invalid priority: urgent"},
      {"task.add",
       {{"title", "x"}, {"due_date", "2026-02-29"}},
       400,
       "Invalid due date: 2026-02-29"},
      {"task.add", {{"title", "x"}, {"due_date", "tomorrow"}}, 400, "Invalid due date: tomorrow"},
      {"task.add",
       {{"title", "x"}, {"recurrence", "fortnightly"}},
       400,
       "Invalid recurrence: fortnightly (use daily, weekly, monthly, yearly or every N "
       "days/weeks/months)"},
      {"task.add", {{"title", "x"}, {"project", "nope"}}, 404, "Project not found: nope"},
      {"task.edit", {{"id", id}, {"status", "done"}}, 400, "Invalid status: done"},
      {"task.edit", {{"id", id}, {"priority", "High"}}, 400, "Invalid priority: High"},
      {"task.edit", {{"id", id}, {"assignee", "@nobody"}}, 404, "No user with handle @nobody"},
      {"task.edit", {{"id", "zzz"}, {"title", "x"}}, 404, "Task not found: zzz"},
      {"task.get", {{"id", "zzz"}}, 404, "Task not found: zzz"},
      {"task.delete", {{"id", "zzz"}}, 404, "Task not found: zzz"},
  };
  for (const auto& c : cases) {
    Reply r = call(c.action, c.data, ana_);
    EXPECT_EQ(r.status, c.status) << c.data.dump();
    EXPECT_EQ(r.error, c.error) << c.data.dump();
  }
  // No refused edit touched the existing task, so its version is still 1.
  EXPECT_EQ(call("task.get", {{"id", id}}, ana_).data["version"], 1);
}

TEST_F(TaskServiceTest, NoneClearsFieldsAndEveryChangeBumpsTheVersion) {
  seedSharedProject();
  // The project is given by its alias but read back as its public id "p1", and the tag list's
  // non-string entry 1 is dropped, leaving ["a", "b"].
  std::string id = add({{"title", "T"},
                        {"project", "team"},
                        {"description", "d"},
                        {"due_date", "2030-01-01"},
                        {"recurrence", "weekly"},
                        {"tags", {"a", 1, "b"}}},
                       ana_);
  json before = call("task.get", {{"id", id}}, ana_).data;
  EXPECT_EQ(before["project"], "p1");
  EXPECT_EQ(before["tags"], json({"a", "b"}));

  // The handle "@Bob" matches the handle "bob" regardless of case and is stored as Bob's email,
  // which is one change and takes the version from 1 to 2.
  json assigned = call("task.edit", {{"id", id}, {"assignee", "@Bob"}}, ana_).data;
  EXPECT_EQ(assigned["assignee"], "bob@example.com");
  EXPECT_EQ(assigned["assignee_handle"], "bob");
  EXPECT_EQ(assigned["version"], 2);

  // Six fields set to "none" in one edit are all emptied, yet the version rises only by one, from
  // 2 to 3.
  json cleared = call("task.edit",
                      {{"id", id},
                       {"project", "none"},
                       {"description", "none"},
                       {"due_date", "none"},
                       {"recurrence", "none"},
                       {"assignee", "none"},
                       {"tags", "none"}},
                      ana_)
                     .data;
  for (const char* field :
       {"project", "description", "due_date", "recurrence", "assignee", "assignee_handle"}) {
    EXPECT_EQ(cleared[field], "") << field;
  }
  EXPECT_EQ(cleared["tags"], json::array());
  EXPECT_EQ(cleared["version"], 3);

  // Setting the title to the value it already has is no change.
  json same = call("task.edit", {{"id", id}, {"title", "T"}}, ana_).data;
  EXPECT_EQ(same["version"], 3) << "an edit that changes nothing keeps the version";
  // An email with no account behind it is still accepted: it is stored lowercased, with an empty
  // handle.
  json upper = call("task.edit", {{"id", id}, {"assignee", "Dan@Example.com"}}, ana_).data;
  EXPECT_EQ(upper["assignee"], "dan@example.com");
  EXPECT_EQ(upper["assignee_handle"], "");
}

// Sending "version" makes the edit conditional. The first edit with 1 succeeds and moves the task
// to 2, so the second edit with 1 gets 409 and the title stays "A". A version of 2.0 is accepted
// as 2.
TEST_F(TaskServiceTest, AnEditBasedOnAnOldVersionIsRefused) {
  std::string id = add({{"title", "T"}}, ana_);
  EXPECT_EQ(call("task.edit", {{"id", id}, {"title", "A"}, {"version", 1}}, ana_).status, 200);
  Reply stale = call("task.edit", {{"id", id}, {"title", "B"}, {"version", 1}}, ana_);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.error, "Task was changed by someone else. Reload and try again.");
  EXPECT_EQ(call("task.get", {{"id", id}}, ana_).data["title"], "A");
  EXPECT_EQ(call("task.edit", {{"id", id}, {"title", "C"}, {"version", 2.0}}, ana_).status, 200);
}

TEST_F(TaskServiceTest, EachCallerSeesOwnAssignedAndProjectTasks) {
  seedSharedProject();
  std::string personal = add({{"title", "Ana's own"}}, ana_);
  std::string shared = add({{"title", "Team task"}, {"project", "p1"}}, ana_);
  std::string handed = add({{"title", "For Bob"}}, ana_);
  call("task.edit", {{"id", handed}, {"assignee", "bob@example.com"}}, ana_);
  std::string carolKey = server().seedAccount("carol@example.com", "carol");

  // Collects the listed ids in reply order, so the comparisons below also check the order, which
  // is the order of creation.
  auto ids = [&](const std::string& key, const json& filter) {
    std::vector<std::string> out;
    for (const auto& t : call("task.list", filter, key).data) {
      out.push_back(t["id"]);
    }
    return out;
  };
  // Ana sees her own task, the project task and the task she assigned. Bob sees only the project
  // task and the one assigned to him, and Carol, who is in neither, sees nothing.
  EXPECT_EQ(ids(ana_, json::object()), (std::vector<std::string>{personal, shared, handed}));
  EXPECT_EQ(ids(bob_, json::object()), (std::vector<std::string>{shared, handed}));
  EXPECT_TRUE(ids(carolKey, json::object()).empty());
  // A task the caller may not see is reported as not found, not as forbidden.
  EXPECT_EQ(call("task.get", {{"id", personal}}, bob_).error, "Task not found: " + personal);
  EXPECT_EQ(ids(bob_, {{"project", "team"}}), std::vector<std::string>{shared});
  EXPECT_EQ(ids(ana_, {{"assignee", "bob@example.com"}}), std::vector<std::string>{handed});

  auto& db = server().db();
  // The library lookup is called directly. Its result tests false when the account cannot see the
  // task, and it carries a projectId only for a project task.
  EXPECT_TRUE(devserver::findVisibleTask(db, accountId("bob@example.com"), shared));
  EXPECT_FALSE(devserver::findVisibleTask(db, accountId("carol@example.com"), shared));
  auto ref = devserver::findVisibleTask(db, accountId("ana@example.com"), shared);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->publicId, shared);
  EXPECT_TRUE(ref->projectId.has_value());
  EXPECT_FALSE(devserver::findVisibleTask(db, accountId("ana@example.com"), personal)->projectId);
}

// With daily recurrence, a due date of 2030-01-31 gives a next task due 2030-02-01, across the
// month's end. Completing the task again is refused and adds no third row, and a task without
// recurrence returns no next_task.
TEST_F(TaskServiceTest, DoneTwiceIsRefusedAndMakesOneNextOccurrence) {
  std::string id = add({{"title", "T"}, {"recurrence", "daily"}, {"due_date", "2030-01-31"}}, ana_);
  Reply first = call("task.done", {{"id", id}}, ana_);
  EXPECT_EQ(first.data["status"], "done");
  EXPECT_EQ(first.data["next_task"]["due_date"], "2030-02-01");
  Reply again = call("task.done", {{"id", id}}, ana_);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.error, "Task is already done: " + id);
  EXPECT_EQ(server().db().query("SELECT id FROM tasks").size(), 2u);
  EXPECT_FALSE(
      call("task.done", {{"id", add({{"title", "Once"}}, ana_)}}, ana_).data.contains("next_task"));
}

}  // namespace
