// The texts the MCP tools answer with, built from service replies, and the argument rules
// every tool shares.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/serve/tools.h"
#include "tests/support/fakeservice.h"

namespace {

using nlohmann::json;

// A reply list as the handlers keep it: its objects only.
std::vector<json> objects(const char* text) {
  // In the last TaskLines case this drops the 7 and "text" entries, so the text helper sees only
  // t5 and t6.
  return api::AsSlice(json::parse(text));
}

// A raw JSON reply and the exact text expected from it.
struct TextCase {
  const char* reply;
  std::string want;
};

// Status markers are pending [ ], in_progress [~], on_hold [=], done [x], and [ ] for any other
// status. A string recurrence puts ↻ before the title, while the number 7 is ignored. A non-empty
// assignee_handle shows as @handle, otherwise assignee:email. Non-string tags are skipped, and no
// tags field appears if none remain. A missing priority shows medium, and lines join with \n with
// no trailing newline.
TEST(McpToolsText, TaskLines) {
  const std::vector<TextCase> cases = {
      {R"([])", "No tasks found."},
      {R"([{"id":"t1","title":"Water plants","status":"pending","recurrence":"weekly"}])",
       "[ ] t1 | ↻ Water plants | priority:medium"},
      {R"([{"id":"t2","title":"Ship","status":"in_progress","assignee":"tovi@example.com",
            "assignee_handle":"tovi","due_date":"2025-03-01","project":"home",
            "priority":"high","tags":["a","b"]}])",
       "[~] t2 | Ship | @tovi | due:2025-03-01 | project:home | priority:high | tags:a,b"},
      {R"([{"id":"t3","title":"Call","status":"on_hold","assignee":"bo@example.com",
            "assignee_handle":""}])",
       "[=] t3 | Call | assignee:bo@example.com | priority:medium"},
      {R"([{"id":"t4","title":"Done","status":"done","tags":[1,"x",null],"recurrence":7}])",
       "[x] t4 | Done | priority:medium | tags:x"},
      {R"([{"id":"t5","title":"Odd","status":"blocked","tags":[2]}, 7, "text",
           {"id":"t6","title":"Next"}])",
       "[ ] t5 | Odd | priority:medium\n[ ] t6 | Next | priority:medium"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::listTasksText(objects(c.reply)), c.want) << c.reply;
  }
}

// Due, recurrence and tags are appended only when present and non-empty. A missing id and title
// print as empty strings rather than failing.
TEST(McpToolsText, CreatedTask) {
  const std::vector<TextCase> cases = {
      {R"({"id":"t1","title":"Buy milk"})", "Created task: Buy milk (id: t1)"},
      {R"({"id":"t1","title":"Buy milk","due_date":"2025-03-01","recurrence":"weekly",
           "tags":["a","b"]})",
       "Created task: Buy milk (id: t1) due: 2025-03-01 recurs: weekly tags: a,b"},
      {R"({"id":"t1","title":"Buy milk","tags":[]})", "Created task: Buy milk (id: t1)"},
      {R"({})", "Created task:  (id: )"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::addTaskText(json::parse(c.reply)), c.want) << c.reply;
  }
}

// A next_task key prints the Next line even when it is null, with its fields empty. A reply that
// is not an object still answers, with an empty title.
TEST(McpToolsText, CompletedTask) {
  const std::vector<TextCase> cases = {
      {R"({"title":"Water plants"})", "Completed: Water plants"},
      {R"({"title":"Water plants","next_task":{"id":"t9","due_date":"2025-03-08",
           "recurrence":"weekly"}})",
       "Completed: Water plants\n↻ Next: t9 (due 2025-03-08, recurs: weekly)"},
      {R"({"title":"Water plants","next_task":null})",
       "Completed: Water plants\n↻ Next:  (due , recurs: )"},
      {R"("not an object")", "Completed: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::completeTaskText(json::parse(c.reply)), c.want) << c.reply;
  }
}

// Lines keep a fixed order. Due, Recurs, Tags, Assignee and Description appear only when set,
// Project falls back to -, and Created is always printed, empty when missing. Attachments appear
// only for a non-empty file list. Sizes: 1536 gives 1.5 KB, 12.9 is cut to 12 B, and a non-number
// size gives 0 B. A missing content_type leaves the last column empty.
TEST(McpToolsText, TaskDetails) {
  struct Case {
    const char* task;
    const char* files;
    std::string want;
  };
  const std::vector<Case> cases = {
      {R"({"id":"t1","title":"Plain","status":"pending","created_at":"2025-01-02T03:04:05Z"})",
       "[]",
       "Title: Plain\nID: t1\nStatus: pending\nPriority: medium\nProject: -\n"
       "Created: 2025-01-02T03:04:05Z"},
      {R"({"id":"t2","title":"Full","status":"in_progress","priority":"high","project":"home",
           "due_date":"2025-03-01","recurrence":"weekly","tags":["a","b"],
           "assignee":"tovi@example.com","assignee_handle":"tovi",
           "description":"line one\nline two"})",
       R"([{"file_id":"f1","filename":"shot.png","size":1536,"content_type":"image/png"},
           {"file_id":"f2","filename":"notes.txt","size":12.9,"content_type":"text/plain"},
           {"file_id":"f3","filename":"odd","size":"big"}])",
       "Title: Full\nID: t2\nStatus: in_progress\nPriority: high\nProject: home\n"
       "Due: 2025-03-01\nRecurs: weekly\nTags: a, b\nAssignee: @tovi (tovi@example.com)\n"
       "Description: line one\nline two\nCreated: \nAttachments: 3 file(s)\n"
       "  - f1 | shot.png | 1.5 KB | image/png\n  - f2 | notes.txt | 12 B | text/plain\n"
       "  - f3 | odd | 0 B | "},
      {R"({"id":"t3","title":"Mailed","status":"done","assignee":"bo@example.com"})", "[]",
       "Title: Mailed\nID: t3\nStatus: done\nPriority: medium\nProject: -\n"
       "Assignee: bo@example.com\nCreated: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::showTaskText(json::parse(c.task), objects(c.files)), c.want) << c.task;
  }
}

// A missing alias prints as alias:-, and a created project with an empty alias shows its id in the
// alias place.
TEST(McpToolsText, Projects) {
  EXPECT_EQ(cmd::serve::listProjectsText({}), "No projects found.");
  EXPECT_EQ(cmd::serve::listProjectsText(objects(R"([{"id":"p1","name":"Home"},
                                               {"id":"p2","name":"Work","alias":"w"}])")),
            "p1 | Home | alias:-\np2 | Work | alias:w");
  EXPECT_EQ(cmd::serve::addProjectText(json::parse(R"({"id":"p1","name":"Home","alias":"h"})")),
            "Created project: Home (alias: h)");
  EXPECT_EQ(cmd::serve::addProjectText(json::parse(R"({"id":"p1","name":"Home","alias":""})")),
            "Created project: Home (alias: p1)");
}

// Members with a handle print as @handle (email) [role], those without as email (role). Non-object
// members such as "x" are skipped; when none remain, the Members block is omitted while Pending
// invites still prints. With neither, the answer is No members found.
TEST(McpToolsText, ProjectMembers) {
  const std::vector<TextCase> cases = {
      {R"({"members":[],"invites":[]})", "No members found."},
      {R"({})", "No members found."},
      {R"({"members":[{"handle":"ana","email":"ana@example.com","role":"owner"},
                      {"email":"bo@example.com","role":"member"}]})",
       "Members:\n  @ana (ana@example.com) [owner]\n  bo@example.com (member)"},
      {R"({"members":[{"handle":"ana","email":"ana@example.com","role":"owner"}],
           "invites":[{"email":"cy@example.com","invited_by":"ana@example.com"}]})",
       "Members:\n  @ana (ana@example.com) [owner]\nPending invites:\n"
       "  cy@example.com (invited by ana@example.com)"},
      {R"({"members":["x"],"invites":[{"email":"cy@example.com","invited_by":"ana"}]})",
       "Pending invites:\n  cy@example.com (invited by ana)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::projectMembersText(json::parse(c.reply)), c.want) << c.reply;
  }
}

// Each invitation is one line: project id, project name and who invited.
TEST(McpToolsText, Invitations) {
  EXPECT_EQ(cmd::serve::projectInvitesText({}), "No pending invitations.");
  EXPECT_EQ(cmd::serve::projectInvitesText(objects(
                R"([{"project_id":"p1","project_name":"Home","invited_by":"ana@example.com"},
                    {"project_id":"p2","project_name":"Work","invited_by":"bo@example.com"}])")),
            "p1 | Home | invited by ana@example.com\np2 | Work | invited by bo@example.com");
}

// Size is not shown in the list, and a missing content_type leaves an empty last column after the
// separator.
TEST(McpToolsText, Files) {
  EXPECT_EQ(cmd::serve::listFilesText({}), "No attachments.");
  EXPECT_EQ(cmd::serve::listFilesText(objects(R"([{"file_id":"f1","filename":"a.png",
                                             "content_type":"image/png","size":5},
                                            {"file_id":"f2","filename":"b"}])")),
            "f1 | a.png | image/png\nf2 | b | ");
}

TEST(McpToolsText, DownloadTargetStaysInTheTemporaryDirectory) {
  struct Case {
    const char* task;
    const char* filename;
    std::string want;  // the name in the temporary directory
  };
  const std::vector<Case> cases = {
      {"t1", "report.pdf", "task-t1-report.pdf"},
      {"t1", "a/b/c.png", "task-t1-c.png"},
      {"t1", "..\\..\\evil.exe", "task-t1-evil.exe"},
      {"../../etc", "../passwd", "task-etc-passwd"},
      {"t1", "dir/", "task-t1-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::serve::downloadTarget("/tmp/x", c.task, c.filename),
              (std::filesystem::path("/tmp/x") / c.want).string())
        << c.filename;
  }
}

// text yields only non-empty strings, kept as given with their spaces. flag yields only real
// booleans, so the string "true" and the number 42 are absent.
TEST(McpToolArgs, OnlyNonEmptyStringsAndBooleansCount) {
  cmd::serve::ToolArgs args(json::parse(R"({"s":"x","empty":"","num":42,"null":null,"list":["a"],
                                      "obj":{},"yes":true,"no":false,"str":"true","spaced":" A "})"));
  EXPECT_EQ(args.text("s"), "x");
  EXPECT_EQ(args.text("spaced"), " A ");
  for (const char* absent : {"empty", "num", "null", "list", "obj", "yes", "missing"}) {
    EXPECT_FALSE(args.text(absent).has_value()) << absent;
  }
  EXPECT_EQ(args.flag("yes"), true);
  EXPECT_EQ(args.flag("no"), false);
  for (const char* absent : {"str", "num", "null", "missing"}) {
    EXPECT_FALSE(args.flag(absent).has_value()) << absent;
  }
  // Arguments that are not an object, such as an array or a null json, yield nothing for any key.
  EXPECT_FALSE(cmd::serve::ToolArgs(json::parse(R"(["s"])")).text("s").has_value());
  EXPECT_FALSE(cmd::serve::ToolArgs(json()).text("s").has_value());
}

// Required checks come before any service call: the fake service sees none.
TEST(McpToolArgs, RequiredParametersAreCheckedFirst) {
  // One world serves every case, so the single check after the loop covers all of them.
  testsupport::FakeWorld world;
  struct Case {
    cmd::serve::MCPTool (*make)(const cmd::Deps&);
    const char* arguments;
    std::string want;
  };
  // A value of the wrong type counts as missing, as with id 42 and handle true, and null or []
  // arguments act as empty. Share checks id before email. Edit reports no changes when given only
  // an id, or only an empty title and non-string tags. File tools that need two ids give one joint
  // message.
  const std::vector<Case> cases = {
      {cmd::serve::mcpStartTask, R"({"id":42})", "id is required"},
      {cmd::serve::mcpStartTask, R"({"id":""})", "id is required"},
      {cmd::serve::mcpShowTask, "null", "id is required"},
      {cmd::serve::mcpAddTask, R"({"priority":"high"})", "title is required"},
      {cmd::serve::mcpEditTask, R"({"id":"t1"})", "no changes specified"},
      {cmd::serve::mcpEditTask, R"({"id":"t1","title":"","tags":7})", "no changes specified"},
      {cmd::serve::mcpShareProject, "{}", "id is required"},
      {cmd::serve::mcpShareProject, R"({"id":"p1"})", "email is required"},
      {cmd::serve::mcpShareProject, R"({"email":"bo@example.com"})", "id is required"},
      {cmd::serve::mcpAddProject, R"({"alias":"h"})", "name is required"},
      {cmd::serve::mcpSetProfile, R"({"handle":true})", "handle is required"},
      {cmd::serve::mcpListFiles, "[]", "task_id is required"},
      {cmd::serve::mcpUploadFile, R"({"task_id":"t1"})", "task_id and file_path are required"},
      {cmd::serve::mcpGetFileURL, R"({"file_id":"f1"})", "task_id and file_id are required"},
      {cmd::serve::mcpDownloadFile, "{}", "task_id and file_id are required"},
      {cmd::serve::mcpDeleteFile, R"({"task_id":"t1","file_id":null})",
       "task_id and file_id are required"},
  };
  for (const auto& c : cases) {
    cmd::serve::MCPTool entry = c.make(world.deps);
    mcp::CallResult result = entry.handler(json::parse(c.arguments));
    EXPECT_TRUE(result.isError) << entry.tool.name << " " << c.arguments;
    EXPECT_EQ(result.text, c.want) << entry.tool.name << " " << c.arguments;
  }
  EXPECT_TRUE(world.service->calls().empty());
}

}  // namespace
