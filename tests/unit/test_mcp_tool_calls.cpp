// What each MCP tool sends to the service and answers, through the fake service.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/cmd/serve/tools.h"
#include "cli/internal/platform/tempdir.h"
#include "cli/internal/platform/tempfile.h"
#include "tests/support/fakeservice.h"
#include "tests/support/files.h"

namespace {

using nlohmann::json;
using testsupport::FakeWorld;

// One service call as the fake service recorded it: the action name and the request data sent with
// it.
struct Sent {
  std::string action;
  json data;
};

// One table row. make builds the tool from injected dependencies, replies are preloaded per
// action, sent lists the exact calls expected in order, and answer is the exact result text.
struct ToolCase {
  cmd::serve::MCPTool (*make)(const cmd::Deps&);
  json arguments;
  std::vector<std::pair<std::string, json>> replies;  // action → reply data
  std::vector<Sent> sent;
  std::string answer;
};

// Runs one case in a fresh FakeWorld, so replies and recorded calls never carry over between
// cases. It requires success, the exact answer, and the same actions with equal data in the same
// order.
void expectCall(const ToolCase& c) {
  FakeWorld world;
  for (const auto& [action, data] : c.replies) {
    world.service->reply(action, data);
  }
  cmd::serve::MCPTool entry = c.make(world.deps);
  mcp::CallResult result = entry.handler(c.arguments);
  EXPECT_FALSE(result.isError) << entry.tool.name << ": " << result.text;
  EXPECT_EQ(result.text, c.answer) << entry.tool.name;
  const auto calls = world.service->calls();
  // ASSERT stops this helper on a count mismatch, so the index loop below never reads past the
  // shorter vector. It returns from expectCall only, so the caller's loop goes on.
  ASSERT_EQ(calls.size(), c.sent.size()) << entry.tool.name;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].action, c.sent[i].action) << entry.tool.name;
    EXPECT_EQ(calls[i].data, c.sent[i].data) << entry.tool.name << " " << calls[i].action;
  }
  EXPECT_TRUE(world.out.str().empty()) << entry.tool.name;  // standard output is the protocol's
}

// In the first case the priority argument is not forwarded to task.list. A reply task with no
// priority is shown as priority:medium, and status done gives [x].
TEST(McpToolCalls, TaskTools) {
  // One reply shared by the add, edit and done cases; its title and id feed their answers.
  const json milk = {{"id", "t1"}, {"title", "Buy milk"}};
  // Add task splits tags on commas, trims them and drops empties, so " a, ,b" becomes ["a","b"];
  // it fills priority with medium and does not send the id argument. Edit task lowercases tags
  // NONE to none and drops an empty title; with tags ", ," it still sends just the id and
  // succeeds. Show task prints 1536 bytes as 1.5 KB and a missing project as -. Remove task has no
  // reply and builds its answer from the id argument.
  const std::vector<ToolCase> cases = {
      {cmd::serve::mcpListTasks,
       {{"project", "home"}, {"include_done", true}, {"tag", "x"}, {"priority", "high"}},
       {{"task.list", json::array({{{"id", "t1"}, {"title", "Buy milk"}, {"status", "done"}}})}},
       {{"task.list", {{"project", "home"}, {"tag", "x"}, {"include_done", true}}}},
       "[x] t1 | Buy milk | priority:medium"},
      {cmd::serve::mcpListTasks,
       json::object(),
       {},
       {{"task.list", json::object()}},
       "No tasks found."},
      {cmd::serve::mcpAddTask,
       {{"title", "Buy milk"}, {"tags", " a, ,b"}, {"due_date", "2026-03-07"}, {"id", "x"}},
       {{"task.add", milk}},
       {{"task.add",
         {{"title", "Buy milk"},
          {"priority", "medium"},
          {"due_date", "2026-03-07"},
          {"tags", {"a", "b"}}}}},
       "Created task: Buy milk (id: t1)"},
      {cmd::serve::mcpStartTask,
       {{"id", "t1"}},
       {{"task.edit", milk}},
       {{"task.edit", {{"id", "t1"}, {"status", "in_progress"}}}},
       "Started: Buy milk"},
      {cmd::serve::mcpHoldTask,
       {{"id", "t1"}},
       {{"task.edit", milk}},
       {{"task.edit", {{"id", "t1"}, {"status", "on_hold"}}}},
       "On hold: Buy milk"},
      {cmd::serve::mcpCompleteTask,
       {{"id", "t1"}},
       {{"task.done", milk}},
       {{"task.done", {{"id", "t1"}}}},
       "Completed: Buy milk"},
      {cmd::serve::mcpShowTask,
       {{"id", "t1"}},
       {{"task.get", {{"id", "t1"}, {"title", "Buy milk"}, {"status", "pending"}}},
        {"file.list",
         {{"files",
           {{{"file_id", "f1"},
             {"filename", "a.txt"},
             {"size", 1536},
             {"content_type", "text/plain"}}}}}}},
       {{"task.get", {{"id", "t1"}}}, {"file.list", {{"task_id", "t1"}}}},
       "Title: Buy milk\nID: t1\nStatus: pending\nPriority: medium\nProject: -\nCreated: \n"
       "Attachments: 1 file(s)\n  - f1 | a.txt | 1.5 KB | text/plain"},
      {cmd::serve::mcpEditTask,
       {{"id", "t1"}, {"tags", "NONE"}, {"assignee", "none"}, {"title", ""}},
       {{"task.edit", milk}},
       {{"task.edit", {{"id", "t1"}, {"assignee", "none"}, {"tags", "none"}}}},
       "Updated: Buy milk"},
      {cmd::serve::mcpEditTask,
       {{"id", "t1"}, {"tags", ", ,"}},
       {{"task.edit", milk}},
       {{"task.edit", {{"id", "t1"}}}},
       "Updated: Buy milk"},
      {cmd::serve::mcpRemoveTask,
       {{"id", "t1"}},
       {},
       {{"task.delete", {{"id", "t1"}}}},
       "Deleted task: t1"},
  };
  for (const auto& c : cases) {
    expectCall(c);
  }
}

// The add project and members answers are produced by the text helpers themselves, so those cases
// pin only the forwarded data and that the handlers pass replies through those helpers.
TEST(McpToolCalls, ProjectAndProfileTools) {
  // List projects and list invites register no reply, yet the handlers still answer with their
  // empty-list texts. Share builds its answer from the email argument and the reply's
  // project_name, and set profile prefixes the handle with @.
  const std::vector<ToolCase> cases = {
      {cmd::serve::mcpListProjects,
       json::object(),
       {},
       {{"project.list", json::object()}},
       "No projects found."},
      {cmd::serve::mcpAddProject,
       {{"name", "Home"}, {"alias", "h"}},
       {{"project.add", {{"id", "p1"}, {"name", "Home"}, {"alias", "h"}}}},
       {{"project.add", {{"name", "Home"}, {"alias", "h"}}}},
       cmd::serve::addProjectText({{"id", "p1"}, {"name", "Home"}, {"alias", "h"}})},
      {cmd::serve::mcpShareProject,
       {{"id", "p1"}, {"email", "bo@example.com"}},
       {{"project.share", {{"project_name", "Home"}}}},
       {{"project.share", {{"id", "p1"}, {"email", "bo@example.com"}}}},
       "Invitation sent to bo@example.com for project Home"},
      {cmd::serve::mcpProjectMembers,
       {{"id", "p1"}},
       {{"project.members", json::object()}},
       {{"project.members", {{"id", "p1"}}}},
       cmd::serve::projectMembersText(json::object())},
      {cmd::serve::mcpProjectInvites,
       json::object(),
       {},
       {{"project.invites", json::object()}},
       "No pending invitations."},
      {cmd::serve::mcpSetProfile,
       {{"handle", "ana"}},
       {{"user.set_handle", {{"handle", "ana"}}}},
       {{"user.set_handle", {{"handle", "ana"}}}},
       "Handle set: @ana"},
  };
  for (const auto& c : cases) {
    expectCall(c);
  }
}

// List files reads the files array of the reply. Delete has no reply and names the file and task
// from its arguments.
TEST(McpToolCalls, FileToolsThatOnlyAskTheService) {
  const std::vector<ToolCase> cases = {
      {cmd::serve::mcpListFiles,
       {{"task_id", "t1"}},
       {{"file.list", {{"files", json::array()}}}},
       {{"file.list", {{"task_id", "t1"}}}},
       "No attachments."},
      {cmd::serve::mcpGetFileURL,
       {{"task_id", "t1"}, {"file_id", "f1"}},
       {{"file.url", {{"url", "https://storage.test/f1"}, {"filename", "a.txt"}}}},
       {{"file.url", {{"task_id", "t1"}, {"file_id", "f1"}}}},
       "URL: https://storage.test/f1\nFilename: a.txt"},
      {cmd::serve::mcpDeleteFile,
       {{"task_id", "t1"}, {"file_id", "f1"}},
       {},
       {{"file.delete", {{"task_id", "t1"}, {"file_id", "f1"}}}},
       "Deleted file f1 from task t1"},
  };
  for (const auto& c : cases) {
    expectCall(c);
  }
}

// A failure set on an action comes back as an error result whose text is the service message,
// unchanged.
TEST(McpToolCalls, ServiceErrorsBecomeErrorResultsWordForWord) {
  FakeWorld world;
  world.service->fail("task.done", "Task not found: t9");
  mcp::CallResult result = cmd::serve::mcpCompleteTask(world.deps).handler({{"id", "t9"}});
  EXPECT_TRUE(result.isError);
  EXPECT_EQ(result.text, "Task not found: t9");
}

// The attachment list is optional: when file.list fails, the task details still succeed and the
// Attachments section is left out.
TEST(McpToolCalls, ShowTaskWithoutAttachmentListStillAnswers) {
  FakeWorld world;
  world.service->reply("task.get", {{"id", "t1"}, {"title", "Buy milk"}});
  world.service->fail("file.list", "forbidden");
  mcp::CallResult result = cmd::serve::mcpShowTask(world.deps).handler({{"id", "t1"}});
  EXPECT_FALSE(result.isError);
  EXPECT_EQ(result.text.find("Attachments"), std::string::npos);
}

TEST(McpToolCalls, UploadSendsTheFileToTheTicketAndReportsOnStandardError) {
  FakeWorld world;
  platform::TempDir dir("mcp-upload-");
  ASSERT_FALSE(dir.openError());
  // The file holds "hello", which is 5 bytes; the confirm call and the progress line below must
  // both report that size.
  const std::string path = (std::filesystem::path(dir.path()) / "notes.txt").string();
  testfiles::writeFile(path, "hello");
  // The upload reply supplies the storage URL to PUT to and the file_id to confirm.
  world.service->reply("file.upload", {{"upload_url", "https://storage.test/put/f1"},
                                       {"file_id", "f1"},
                                       {"s3_key", "k1"},
                                       {"content_type", "text/plain"}});
  // Registers an empty body for the storage URL so the PUT gets an answer.
  world.service->page("https://storage.test/put/f1", "");
  mcp::CallResult result =
      cmd::serve::mcpUploadFile(world.deps).handler({{"task_id", "t1"}, {"file_path", path}});
  EXPECT_FALSE(result.isError) << result.text;
  EXPECT_EQ(result.text, "Uploaded " + path + " to task t1");
  // Exactly one storage request is made: a PUT to the URL from the upload reply.
  EXPECT_EQ(world.service->urls(), (std::vector<std::string>{"PUT https://storage.test/put/f1"}));
  // calls(action) keeps only the recorded calls for that action; exactly one confirm is expected.
  const auto confirm = world.calls("file.confirm");
  ASSERT_EQ(confirm.size(), 1u);
  EXPECT_EQ(confirm[0].data["file_id"], "f1");
  EXPECT_EQ(confirm[0].data["size"], 5);
  // Progress names the file by its base name and goes to standard error, leaving standard output
  // to the protocol.
  EXPECT_NE(world.err.str().find("Uploading notes.txt (5 B)..."), std::string::npos);
  EXPECT_TRUE(world.out.str().empty());
}

TEST(McpToolCalls, DownloadFetchesTheStorageURLIntoTheTemporaryDirectory) {
  FakeWorld world;
  // A task name no other run uses at the same time: the target lies in the shared temp folder.
  platform::TempDir unique("mcp-download-");
  // The temporary folder's own name serves as the task id, which makes the download file name
  // unique to this run.
  const std::string task = std::filesystem::path(unique.path()).filename().string();
  world.service->reply("file.url", {{"url", "https://storage.test/get/f1"}, {"filename", "a.txt"}});
  world.service->page("https://storage.test/get/f1", "hello");
  mcp::CallResult result =
      cmd::serve::mcpDownloadFile(world.deps).handler({{"task_id", task}, {"file_id", "f1"}});
  // The expected path is built with the same helper in the shared temporary directory, not inside
  // unique.
  const std::string target = cmd::serve::downloadTarget(platform::tempDir(), task, "a.txt");
  EXPECT_FALSE(result.isError) << result.text;
  EXPECT_EQ(result.text, "Downloaded to: " + target + "\nFilename: a.txt\nSize: 5 B");
  EXPECT_EQ(testfiles::readFile(target), "hello");
  // The download lands outside unique, so it is removed here.
  std::filesystem::remove(target);
}

}  // namespace
