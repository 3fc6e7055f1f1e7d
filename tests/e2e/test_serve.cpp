// `task serve`: the MCP server over the real binary's standard input and output, against the
// devserver.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "devserver/httpmessage.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Upper bound for waiting on one answer or on the process to end, so a hung server fails the test
// instead of blocking it.
constexpr auto kAnswerTime = 20s;

// A running `task serve`: requests go out as lines, answers are matched by id.
class McpSession {
 public:
  // The child is started at construction; an empty spawn error means it is running.
  explicit McpSession(const e2e::ProcessSpec& spec) : child_(spec) {
    EXPECT_EQ(child_.spawnError(), "");
  }

  // The protocol is one JSON message per line on the child's standard input; a failed write fails
  // the test.
  void sendLine(const std::string& line) { EXPECT_TRUE(child_.write(line + "\n")) << line; }

  void send(const json& message) { sendLine(message.dump()); }

  // Null params leave the field out entirely, as requests like ping and tools/list are sent.
  void sendRequest(const json& id, const std::string& method, const json& params = nullptr) {
    json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) {
      request["params"] = params;
    }
    send(request);
  }

  // The answer carrying `id`; lines for other ids are kept for later.
  json await(const json& id) {
    // Ids compare as JSON values, so 1 and "1" differ; lines without an id, such as notifications,
    // give null and never match a non-null id.
    auto found = awaitLine([&id](const json& line) { return line.value("id", json()) == id; });
    if (!found) {
      // Standard error is shown because a missing answer usually means the server failed.
      ADD_FAILURE() << "no answer for id " << id.dump() << "\nstderr:\n" << child_.errorText();
      return json();
    }
    // The answer is copied before erasing, since erasing invalidates the iterator.
    json answer = **found;
    unclaimed_.erase(*found);
    return answer;
  }

  // Reads until a line that `wanted` accepts has arrived (it stays unclaimed); false when none
  // comes in time.
  bool awaitSeen(const std::function<bool(const json&)>& wanted) {
    // The accepted line is left in unclaimed_, so later checks such as progressFor can still see
    // it.
    return awaitLine(wanted).has_value();
  }

  json request(const json& id, const std::string& method, const json& params = nullptr) {
    sendRequest(id, method, params);
    return await(id);
  }

  // Uses id 0, while call() numbers from 1, so the two never clash.
  json initialize(const json& params) { return request(0, "initialize", params); }

  // Closes standard input and gives the exit status.
  int finish() {
    // End of input is the signal for serve to stop.
    child_.closeInput();
    bool timedOut = false;
    int status = child_.wait(std::chrono::milliseconds(kAnswerTime), &timedOut);
    EXPECT_FALSE(timedOut) << "serve did not end after its input closed";
    // A zero wait drains lines already written without blocking; unparsable ones are kept as
    // discarded values.
    while (auto line = child_.readLine(0ms)) {
      unclaimed_.push_back(json::parse(*line, nullptr, false));
    }
    return status;
  }

  e2e::PipedChild& child() { return child_; }
  // Lines read but not claimed by await.
  const std::vector<json>& unclaimed() const { return unclaimed_; }

 private:
  std::optional<std::vector<json>::iterator> awaitLine(
      const std::function<bool(const json&)>& wanted) {
    // One deadline for the whole wait, so a stream of unrelated lines cannot stretch it.
    auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    while (true) {
      // Lines read during earlier waits are searched first, so an answer that arrived while
      // waiting for another id is found without reading.
      for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
        if (wanted(*it)) {
          return it;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // Once the deadline has passed nothing more is read and the wait fails.
      auto line = left.count() > 0 ? child_.readLine(left) : std::nullopt;
      if (!line) {
        return std::nullopt;
      }
      // Parsing without exceptions lets a bad line be reported and kept instead of aborting the
      // test.
      json parsed = json::parse(*line, nullptr, false);
      EXPECT_FALSE(parsed.is_discarded()) << "not a protocol line on stdout: " << *line;
      unclaimed_.push_back(parsed);
    }
  }

  // The running serve process with piped input and output.
  e2e::PipedChild child_;
  // Lines in arrival order, notifications included, that no await has taken yet.
  std::vector<json> unclaimed_;
};

// The text of a tool result's single content item and whether it was marked as an error.
struct Answer {
  std::string text;
  bool isError = false;
};

// Each test signs in first; the serve session starts on first use and is finished in TearDown,
// which expects exit status 0, so a test that finishes it itself must reset session_.
class ServeTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    // A signed-in account with a handle, which member listings show.
    signIn("ana@example.com", "ana");
  }

  void TearDown() override {
    if (session_) {
      // A non-zero exit here fails the test with the server's stderr.
      EXPECT_EQ(session_->finish(), 0) << session_->child().errorText();
      session_.reset();
    }
    e2e::Test::TearDown();
  }

  // A server started and initialised, ended when the test ends.
  McpSession& session() {
    // Started lazily, so a test may change the configuration before its first call and the server
    // reads it at start.
    if (!session_) {
      session_ = std::make_unique<McpSession>(taskSpec({"serve"}));
      // The handshake is an initialize request followed by the initialized notification before any
      // tool call.
      session_->initialize({{"protocolVersion", "2025-06-18"},
                            {"capabilities", json::object()},
                            {"clientInfo", {{"name", "e2e"}, {"version", "1"}}}});
      session_->send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    }
    return *session_;
  }

  // One tools/call; `arguments` null leaves them out.
  Answer call(const std::string& tool, const json& arguments = json::object()) {
    json params = {{"name", tool}};
    if (!arguments.is_null()) {
      params["arguments"] = arguments;
    }
    // Each call gets the next integer id, starting at 1.
    return answerOf(session().request(++lastId_, "tools/call", params));
  }

  static Answer answerOf(const json& response) {
    const json& result = response["result"];
    // Every tool result must be an object with exactly one text item; isError may appear only as
    // true.
    EXPECT_TRUE(result.is_object()) << response.dump();
    EXPECT_EQ(result["content"].size(), 1u) << response.dump();
    EXPECT_EQ(result["content"][0]["type"], "text");
    if (result.contains("isError")) {
      EXPECT_EQ(result["isError"], true) << "isError is present only for failures";
    }
    // Missing text gives an empty string and a missing isError gives false.
    return {result["content"][0].value("text", ""), result.value("isError", false)};
  }

  json lastData(const std::string& action) {
    // The data the binary sent in its most recent request for that action; null when there was
    // none.
    auto calls = server().actionCalls(action);
    return calls.empty() ? json() : calls.back().data;
  }

  // Scripts the service's next successful reply to `action`.
  void scriptData(const std::string& action, const json& data) {
    // The reply is wrapped in the service's success envelope with status 200.
    server().scriptReply(action, 200, json({{"success", true}, {"data", data}}).dump());
  }

  std::string addTask(const json& arguments) {
    Answer a = call("add_task", arguments);
    EXPECT_FALSE(a.isError) << a.text;
    std::smatch m;
    // The ID is the text inside "(id: ...)"; for "Created task: Buy milk (id: t1)" it gives "t1",
    // and an empty string when nothing matches.
    EXPECT_TRUE(std::regex_search(a.text, m, std::regex(R"(\(id: ([^)]+)\))"))) << a.text;
    return m.size() > 1 ? m[1].str() : "";
  }

  std::string writeFile(const std::string& name, const std::string& content) {
    // Files go into workDir(), where the server runs, so relative paths resolve against it.
    std::string path = (fs::path(workDir()) / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Uploads through the tool; the new file's ID.
  std::string upload(const std::string& taskId, const std::string& path) {
    // The answer names only the path, so the new file ID is taken from the last confirm request
    // the server saw.
    Answer a = call("upload_file", {{"task_id", taskId}, {"file_path", path}});
    EXPECT_FALSE(a.isError) << a.text;
    auto files = server().actionCalls("file.confirm");
    return files.empty() ? "" : files.back().data.value("file_id", "");
  }

  // The shared session, created by session() and finished in TearDown.
  std::unique_ptr<McpSession> session_;
  // Last id used by call(); incremented before each request.
  int lastId_ = 0;
};

// --- Lifecycle and declarations ---

TEST_F(ServeTest, InitializeAnswersTheAskedRevisionWhenKnown) {
  struct Case {
    json asked;  // null: no protocolVersion at all
    std::string want;
  };
  // Known revisions are answered as asked; an unknown one gets the revision of the first case, and
  // a missing one gets the revision of the third.
  const std::vector<Case> cases = {
      {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"},
      {"2024-11-05", "2024-11-05"}, {"2023-01-01", "2025-11-25"}, {nullptr, "2025-03-26"},
  };
  for (const auto& c : cases) {
    // A fresh process per case, since each session is initialised only once.
    McpSession s(taskSpec({"serve"}));
    json params = {{"capabilities", json::object()},
                   {"clientInfo", {{"name", "e2e"}, {"version", "1"}}}};
    if (!c.asked.is_null()) {
      params["protocolVersion"] = c.asked;
    }
    json result = s.initialize(params)["result"];
    EXPECT_EQ(result["protocolVersion"], c.want) << c.asked.dump();
    EXPECT_EQ(result["serverInfo"], json({{"name", "task-manager"}, {"version", e2e::kVersion}}));
    // The only capability is tools, with listChanged false.
    EXPECT_EQ(result["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_FALSE(result.contains("instructions"));
    EXPECT_EQ(s.finish(), 0);
  }
}

TEST_F(ServeTest, ClosedInputEndsQuietlyWithStatusZero) {
  // Extra words after serve are ignored.
  McpSession s(taskSpec({"serve", "ignored", "args"}));
  EXPECT_EQ(s.finish(), 0);
  EXPECT_TRUE(s.unclaimed().empty()) << "nothing is written before the first request";
  // Not even the update check runs when input closes before any request.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(ServeTest, StopSignalEndsAsAFailedCommand) {
  for (int signal : {SIGTERM, SIGINT}) {
    McpSession s(taskSpec({"serve"}));
    s.initialize({{"protocolVersion", "2025-06-18"}});
    s.child().sendSignal(signal);
    bool timedOut = false;
    // Both signals end serve with exit status 1 and an error line on stderr.
    EXPECT_EQ(s.child().wait(std::chrono::milliseconds(kAnswerTime), &timedOut), 1);
    EXPECT_FALSE(timedOut);
    EXPECT_NE(s.child().errorText().find("Error:"), std::string::npos) << s.child().errorText();
  }
}

TEST_F(ServeTest, AClientThatStopsReadingEndsTheServerWithoutWaitingForCalls) {
  McpSession s(taskSpec({"serve"}));
  s.initialize({{"protocolVersion", "2025-06-18"}});
  // A call held up by the service far longer than the wait below.
  server().setDelay("task.list", 60s);
  s.sendRequest(1, "tools/call", {{"name", "list_tasks"}});
  // Closing the read end makes the child's writes to standard output fail.
  s.child().closeOutput();
  bool timedOut = false;
  // A status of 1 means the server ended through its own error path rather than being killed by
  // SIGPIPE.
  EXPECT_EQ(s.child().wait(10s, &timedOut), 1) << "ended by the error, not by SIGPIPE";
  EXPECT_FALSE(timedOut) << "the call in flight was waited for";
  // rfind at position 0 tests that stderr starts with the message.
  EXPECT_EQ(s.child().errorText().rfind("Error: output closed\n", 0), 0u) << s.child().errorText();
  // The delay is cleared so later calls to the same server are not held.
  server().setDelay("task.list", 0ms);
}

TEST_F(ServeTest, ADeeplyNestedReplyFailsOnlyItsCall) {
  // A million levels of nesting; the call must fail with an error rather than taking the server
  // down.
  const std::string deep =
      R"({"success":true,"data":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  server().scriptReply("task.list", 200, deep);
  Answer a = call("list_tasks");
  EXPECT_TRUE(a.isError);
  // The message quotes the first 200 characters of the body followed by "...".
  EXPECT_EQ(a.text, "Invalid response from API: " + deep.substr(0, 200) + "...");
  // The next call gets the normal empty reply, so serving went on and the scripted reply applied
  // once.
  EXPECT_EQ(call("list_tasks").text, "No tasks found.");
}

TEST_F(ServeTest, ToolsAreListedInNameOrderWithTheirDeclarations) {
  struct Decl {
    std::string description;
    json properties;
    json required;
  };
  // id and taskId are the same schema, named after the parameter that uses them.
  const json id = {{"type", "string"}, {"description", "Task ID"}};
  const json taskId = {{"type", "string"}, {"description", "Task ID"}};
  const json priorities = json::array({"high", "medium", "low"});
  // A sorted map, so iterating it gives the name order that tools/list must follow.
  const std::map<std::string, Decl> want = {
      {"add_project",
       {"Create a new project",
        {{"name", {{"type", "string"}, {"description", "Project name"}}},
         {"alias",
          {{"type", "string"}, {"description", "Short alias for the project (used in commands)"}}}},
        {"name"}}},
      {"add_task",
       {"Create a new task",
        {{"title", {{"type", "string"}, {"description", "Task title"}}},
         {"description",
          {{"type", "string"}, {"description", "Task description with more details"}}},
         {"project",
          {{"type", "string"}, {"description", "Project alias or ID to assign the task to"}}},
         {"priority", {{"type", "string"}, {"description", "Task priority"}, {"enum", priorities}}},
         {"due_date", {{"type", "string"}, {"description", "Due date in YYYY-MM-DD format"}}},
         {"recurrence",
          {{"type", "string"},
           {"description",
            "Recurrence pattern: daily, weekly, monthly, yearly, or 'every N "
            "days/weeks/months'"}}},
         {"tags",
          {{"type", "string"}, {"description", "Comma-separated tags (e.g. 'kestrel,urgent')"}}}},
        {"title"}}},
      {"complete_task", {"Mark a task as done/completed", {{"id", id}}, {"id"}}},
      {"delete_file",
       {"Delete a file attachment from a task",
        {{"task_id", taskId},
         {"file_id", {{"type", "string"}, {"description", "File ID to delete"}}}},
        {"task_id", "file_id"}}},
      {"download_file",
       {"Download a file attachment to a local temp directory. Returns the local file path so "
        "you can read/view it. Useful for viewing images and documents attached to tasks.",
        {{"task_id", taskId}, {"file_id", {{"type", "string"}, {"description", "File ID"}}}},
        {"task_id", "file_id"}}},
      {"edit_task",
       {"Edit an existing task. Provide the task ID and the fields you want to change.",
        {{"id", id},
         {"title", {{"type", "string"}, {"description", "New title"}}},
         {"description",
          {{"type", "string"}, {"description", "New description (or 'none' to clear)"}}},
         {"assignee",
          {{"type", "string"},
           {"description", "Assignee handle (e.g. 'tovi'), email, or 'none' to clear"}}},
         {"project", {{"type", "string"}, {"description", "New project alias or ID"}}},
         {"priority", {{"type", "string"}, {"description", "New priority"}, {"enum", priorities}}},
         {"due_date",
          {{"type", "string"}, {"description", "New due date (YYYY-MM-DD, or 'none' to clear)"}}},
         {"recurrence",
          {{"type", "string"},
           {"description",
            "New recurrence (daily/weekly/monthly/yearly/every N days, or 'none' to clear)"}}},
         {"tags",
          {{"type", "string"},
           {"description", "Comma-separated tags (e.g. 'kestrel,urgent'), or 'none' to clear"}}}},
        {"id"}}},
      {"get_file_url",
       {"Get a temporary presigned download URL for a file attachment. The URL is valid for a "
        "few minutes.",
        {{"task_id", taskId}, {"file_id", {{"type", "string"}, {"description", "File ID"}}}},
        {"task_id", "file_id"}}},
      {"hold_task", {"Put a task on hold (waiting on others)", {{"id", id}}, {"id"}}},
      {"list_files", {"List file attachments for a task", {{"task_id", taskId}}, {"task_id"}}},
      {"list_projects", {"List all projects", json::object(), json::array()}},
      {"list_tasks",
       {"List tasks. Returns all pending/in-progress tasks by default. Use include_done=true to "
        "also show completed tasks. Use project to filter by project alias or ID. Use tag to "
        "filter by tag.",
        {{"project", {{"type", "string"}, {"description", "Filter by project alias or ID"}}},
         {"include_done",
          {{"type", "boolean"}, {"description", "Include completed tasks (default: false)"}}},
         {"tag", {{"type", "string"}, {"description", "Filter by tag"}}}},
        json::array()}},
      {"project_invites",
       {"List pending project invitations for the current user", json::object(), json::array()}},
      {"project_members",
       {"List members and pending invites for a project",
        {{"id", {{"type", "string"}, {"description", "Project alias or ID"}}}},
        {"id"}}},
      {"remove_task", {"Delete a task permanently", {{"id", id}}, {"id"}}},
      {"set_profile",
       {"Set or change the user's global handle (like @tovi). Handles are unique and used for "
        "assigning tasks.",
        {{"handle",
          {{"type", "string"},
           {"description", "The handle to set (lowercase, letters/numbers/hyphens, 2-20 chars)"}}}},
        {"handle"}}},
      {"share_project",
       {"Share a project with a collaborator by email.",
        {{"id", {{"type", "string"}, {"description", "Project alias or ID"}}},
         {"email", {{"type", "string"}, {"description", "Email of the person to share with"}}}},
        {"id", "email"}}},
      {"show_task",
       {"Show full details of a task including description, status, priority, project, and "
        "creation date",
        {{"id", id}},
        {"id"}}},
      {"start_task", {"Mark a task as in progress", {{"id", id}}, {"id"}}},
      {"upload_file",
       {"Upload a file attachment to a task. Provide the absolute file path on disk.",
        {{"task_id", taskId},
         {"file_path", {{"type", "string"}, {"description", "Absolute path to the file on disk"}}}},
        {"task_id", "file_path"}}},
  };
  // Every tool carries these same annotations.
  const json hints = {{"readOnlyHint", false},
                      {"destructiveHint", true},
                      {"idempotentHint", false},
                      {"openWorldHint", true}};

  json tools = session().request(1, "tools/list")["result"]["tools"];
  // Exactly one entry per name in want: 19 tools.
  ASSERT_EQ(tools.size(), 19u);
  std::vector<std::string> names;
  for (const json& tool : tools) {
    std::string name = tool["name"];
    names.push_back(name);
    ASSERT_TRUE(want.count(name)) << name;
    const Decl& decl = want.at(name);
    json expected = {
        {"name", name},
        {"description", decl.description},
        {"inputSchema",
         {{"type", "object"}, {"properties", decl.properties}, {"required", decl.required}}},
        {"annotations", hints}};
    // Whole-object equality, so any extra field in a declaration fails.
    EXPECT_EQ(tool, expected) << name;
  }
  std::vector<std::string> sorted;
  for (const auto& [name, decl] : want) {
    sorted.push_back(name);
  }
  EXPECT_EQ(names, sorted);
  // Listing tools never contacts the service.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(ServeTest, UnknownToolIsAProtocolError) {
  json response = session().request(5, "tools/call", {{"name", "no_such_tool"}});
  // -32602 is the JSON-RPC invalid params code; an unknown tool is a protocol error, not a tool
  // result.
  EXPECT_EQ(response["error"]["code"], -32602) << response.dump();
  EXPECT_EQ(call("list_tasks").text, "No tasks found.") << "serving goes on";
}

// --- Argument rules ---

TEST_F(ServeTest, AbsentRequiredParametersSendNothing) {
  struct Case {
    std::string tool;
    json arguments;  // null: no arguments at all
    std::string want;
  };
  // A value of the wrong type, null or an empty string counts as absent. With several missing, id
  // is reported first for share_project; edit_task with only ignored fields reports that nothing
  // changes.
  const std::vector<Case> cases = {
      {"start_task", {{"id", 42}}, "id is required"},
      {"start_task", {{"id", ""}}, "id is required"},
      {"hold_task", {{"id", nullptr}}, "id is required"},
      {"complete_task", {{"id", json::array({"t1"})}}, "id is required"},
      {"show_task", json::object(), "id is required"},
      {"remove_task", {{"id", {{"x", 1}}}}, "id is required"},
      {"edit_task", {{"title", "x"}}, "id is required"},
      {"add_task", nullptr, "title is required"},
      {"add_task", {{"title", true}, {"priority", "high"}}, "title is required"},
      {"add_project", {{"alias", "h"}}, "name is required"},
      {"share_project", json::object(), "id is required"},
      {"share_project", {{"email", "bo@example.com"}}, "id is required"},
      {"share_project", {{"id", "p1"}}, "email is required"},
      {"project_members", {{"id", ""}}, "id is required"},
      {"set_profile", {{"handle", 7}}, "handle is required"},
      {"list_files", nullptr, "task_id is required"},
      {"upload_file", {{"task_id", "t1"}}, "task_id and file_path are required"},
      {"upload_file", {{"file_path", "/etc/hostname"}}, "task_id and file_path are required"},
      {"get_file_url", {{"task_id", "t1"}}, "task_id and file_id are required"},
      {"download_file", {{"file_id", "f1"}}, "task_id and file_id are required"},
      {"delete_file", json::object(), "task_id and file_id are required"},
      {"edit_task", {{"id", "t1"}}, "no changes specified"},
      {"edit_task", {{"id", "t1"}, {"title", ""}, {"priority", 3}}, "no changes specified"},
  };
  for (const auto& c : cases) {
    Answer a = call(c.tool, c.arguments);
    EXPECT_TRUE(a.isError) << c.tool << " " << c.arguments.dump();
    EXPECT_EQ(a.text, c.want) << c.tool << " " << c.arguments.dump();
  }
  // Every argument check fails before any request reaches the service.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(ServeTest, SignedOutCallsAnswerNotLoggedIn) {
  // An empty configuration signs the account out before the session starts.
  writeConfig("{}");
  EXPECT_EQ(call("show_task", {{"id", "t1"}}).text, "Not logged in. Run: task login");
  EXPECT_TRUE(call("show_task", {{"id", "t1"}}).isError);
  // Argument checks run before the login check: a call without id still reports the missing id.
  EXPECT_EQ(call("show_task").text, "id is required");
  EXPECT_EQ(call("list_projects").text, "Not logged in. Run: task login");
  // Not being logged in stops calls before any request.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(ServeTest, SignInAfterStartIsNotSeen) {
  writeConfig("{}");
  EXPECT_EQ(call("list_tasks").text, "Not logged in. Run: task login");
  // The configuration is read once at start, so the later sign-in has no effect on the running
  // server.
  signIn("ana@example.com", "ana");
  EXPECT_EQ(call("list_tasks").text, "Not logged in. Run: task login");
}

// --- Task tools ---

TEST_F(ServeTest, AddTaskSendsArgumentsAsReceived) {
  struct Case {
    json arguments;
    json sent;
  };
  // Priority defaults to medium; tags are split at commas, trimmed and emptied pieces dropped, so
  // " a, ,b ," gives ["a","b"] and "," gives no tags; the title is sent untrimmed and an empty
  // project is left out.
  const std::vector<Case> cases = {
      {{{"title", "Buy milk"}}, {{"title", "Buy milk"}, {"priority", "medium"}}},
      {{{"title", "Tagged"}, {"tags", " a, ,b ,"}},
       {{"title", "Tagged"}, {"priority", "medium"}, {"tags", {"a", "b"}}}},
      {{{"title", "Comma"}, {"tags", ","}}, {{"title", "Comma"}, {"priority", "medium"}}},
      {{{"title", " Spaced "},
        {"priority", "low"},
        {"description", "More\nlines"},
        {"recurrence", "weekly"},
        {"due_date", "2031-02-03"},
        {"project", ""}},
       {{"title", " Spaced "},
        {"priority", "low"},
        {"description", "More\nlines"},
        {"recurrence", "weekly"},
        {"due_date", "2031-02-03"}}},
  };
  for (const auto& c : cases) {
    Answer a = call("add_task", c.arguments);
    EXPECT_FALSE(a.isError) << a.text;
    EXPECT_EQ(lastData("task.add"), c.sent) << c.arguments.dump();
  }
}

TEST_F(ServeTest, AddTaskAnswersWithTheCreatedTask) {
  Answer plain = call("add_task", {{"title", "Buy milk"}});
  EXPECT_TRUE(std::regex_match(plain.text, std::regex(R"(Created task: Buy milk \(id: \S+\))")))
      << plain.text;
  Answer full = call("add_task", {{"title", "Water plants"},
                                  {"due_date", "2031-02-03"},
                                  {"recurrence", "weekly"},
                                  {"tags", "home, garden"}});
  // The answer joins tags with commas only, so "home, garden" becomes "home,garden", after the due
  // date and recurrence.
  EXPECT_TRUE(std::regex_match(
      full.text, std::regex(R"(Created task: Water plants \(id: \S+\) due: 2031-02-03 )"
                            R"(recurs: weekly tags: home,garden)")))
      << full.text;
}

TEST_F(ServeTest, ValuesAreLeftForTheServiceToInterpret) {
  // Priority is not checked locally; the service's refusal is the answer.
  Answer urgent = call("add_task", {{"title", "Odd"}, {"priority", "urgent"}});
  EXPECT_EQ(lastData("task.add")["priority"], "urgent");
  EXPECT_TRUE(urgent.isError);
  EXPECT_EQ(urgent.text, "Invalid priority: urgent") << "the service's message, unchanged";

  // The due date is passed through unparsed, and the answer shows what the service returned.
  scriptData("task.add", {{"id", "t7"}, {"title", "Later"}, {"due_date", "tomorrow"}});
  EXPECT_EQ(call("add_task", {{"title", "Later"}, {"due_date", "tomorrow"}}).text,
            "Created task: Later (id: t7) due: tomorrow");
  EXPECT_EQ(lastData("task.add")["due_date"], "tomorrow");
}

TEST_F(ServeTest, ListTasksLinesFromTheService) {
  std::string plain =
      addTask({{"title", "Water plants"}, {"recurrence", "weekly"}, {"due_date", "2031-02-03"}});
  std::string tagged = addTask({{"title", "Ship"}, {"priority", "high"}, {"tags", "a,b"}});
  call("start_task", {{"id", tagged}});
  // Pending tasks show "[ ]", started ones "[~]", and a recurring title is marked with ↻.
  EXPECT_EQ(call("list_tasks").text,
            fmt::format("[ ] {} | ↻ Water plants | due:2031-02-03 | priority:medium\n"
                        "[~] {} | Ship | priority:high | tags:a,b",
                        plain, tagged));
  // With no arguments the list request carries an empty object.
  EXPECT_EQ(lastData("task.list"), json::object());
}

TEST_F(ServeTest, ListTasksExactLineFormat) {
  scriptData("task.list", json::parse(R"([
      {"id":"t1","title":"Water plants","status":"pending","recurrence":"weekly","priority":""},
      {"id":"t2","title":"Ship","status":"in_progress","assignee":"tovi@example.com",
       "assignee_handle":"tovi","due_date":"2025-03-01","project":"home","priority":"high",
       "tags":["a","b"]},
      {"id":"t3","title":"Ship","status":"on_hold","assignee":"tovi@example.com",
       "due_date":"2025-03-01","project":"home","priority":"high","tags":["a","b"]},
      {"id":"t4","title":"Old","status":"done"}, "junk", 3])"));
  Answer a = call("list_tasks");
  EXPECT_FALSE(a.isError);
  // Status markers are " ", "~", "=" and "x"; an empty or missing priority is shown as medium; a
  // handle is shown as @handle, otherwise the assignee email; entries that are not objects are
  // skipped and no newline follows the last line.
  EXPECT_EQ(a.text,
            "[ ] t1 | ↻ Water plants | priority:medium\n"
            "[~] t2 | Ship | @tovi | due:2025-03-01 | project:home | priority:high | tags:a,b\n"
            "[=] t3 | Ship | assignee:tovi@example.com | due:2025-03-01 | project:home | "
            "priority:high | tags:a,b\n"
            "[x] t4 | Old | priority:medium");
}

TEST_F(ServeTest, ListTasksFilters) {
  struct Case {
    json arguments;
    json sent;
  };
  // include_done is sent only when it is a boolean, so the string "true" is dropped; an empty tag
  // is dropped too.
  const std::vector<Case> cases = {
      {nullptr, json::object()},
      {{{"include_done", false}}, {{"include_done", false}}},
      {{{"include_done", true}, {"tag", "a"}}, {{"include_done", true}, {"tag", "a"}}},
      {{{"include_done", "true"}}, json::object()},
      {{{"project", "home"}, {"tag", ""}}, {{"project", "home"}}},
  };
  for (const auto& c : cases) {
    scriptData("task.list", json::array());
    Answer a = call("list_tasks", c.arguments);
    EXPECT_EQ(a.text, "No tasks found.") << c.arguments.dump();
    EXPECT_FALSE(a.isError);
    EXPECT_EQ(lastData("task.list"), c.sent) << c.arguments.dump();
  }
}

TEST_F(ServeTest, StatusToolsAndRemove) {
  std::string id = addTask({{"title", "Report"}});
  EXPECT_EQ(call("start_task", {{"id", id}}).text, "Started: Report");
  // Starting and holding are edits of status; completing and removing use their own actions.
  EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"status", "in_progress"}}));
  EXPECT_EQ(call("hold_task", {{"id", id}}).text, "On hold: Report");
  EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"status", "on_hold"}}));
  EXPECT_EQ(call("complete_task", {{"id", id}}).text, "Completed: Report");
  EXPECT_EQ(lastData("task.done"), json({{"id", id}}));
  EXPECT_EQ(call("remove_task", {{"id", id}}).text, "Deleted task: " + id);
  EXPECT_EQ(lastData("task.delete"), json({{"id", id}}));

  Answer missing = call("start_task", {{"id", id}});
  EXPECT_TRUE(missing.isError);
  // After deletion the service's not-found message is the answer.
  EXPECT_EQ(missing.text, "Task not found: " + id);
}

TEST_F(ServeTest, CompletingARecurringTaskNamesTheNextOne) {
  std::string id =
      addTask({{"title", "Water"}, {"recurrence", "weekly"}, {"due_date", "2031-02-03"}});
  Answer a = call("complete_task", {{"id", id}});
  // Weekly recurrence moves the due date on by seven days, from the 3rd to the 10th.
  EXPECT_TRUE(std::regex_match(
      a.text, std::regex(R"(Completed: Water\n↻ Next: \S+ \(due 2031-02-10, recurs: weekly\))")))
      << a.text;

  scriptData("task.done", {{"title", "Odd"}, {"next_task", "not an object"}});
  // A next_task that is not an object still gives the Next line, with empty ID, due date and
  // recurrence.
  EXPECT_EQ(call("complete_task", {{"id", "t9"}}).text,
            "Completed: Odd\n↻ Next:  (due , recurs: )");
}

TEST_F(ServeTest, ShowTaskWithoutAndWithFiles) {
  std::string id = addTask({{"title", "Plain"}});
  std::string created = server().db().query("SELECT created_at FROM tasks")[0].text("created_at");
  // Project shows "-" when unset, and with no files there is no Attachments line.
  EXPECT_EQ(call("show_task", {{"id", id}}).text,
            fmt::format("Title: Plain\nID: {}\nStatus: pending\nPriority: medium\nProject: -\n"
                        "Created: {}",
                        id, created));
  // show_task always asks for the task's files too.
  EXPECT_EQ(lastData("file.list"), json({{"task_id", id}}));

  // 1536 bytes are shown below as 1.5 KB, 1536 / 1024.
  upload(id, writeFile("shot.png", std::string(1536, 'x')));
  Answer a = call("show_task", {{"id", id}});
  std::string fileId = lastData("file.confirm")["file_id"];
  EXPECT_EQ(a.text, fmt::format("Title: Plain\nID: {}\nStatus: pending\nPriority: medium\n"
                                "Project: -\nCreated: {}\nAttachments: 1 file(s)\n"
                                "  - {} | shot.png | 1.5 KB | image/png",
                                id, created, fileId));
}

TEST_F(ServeTest, ShowTaskAllLinesAndFailingFileList) {
  scriptData("task.get", json::parse(R"({"id":"t2","title":"Full","status":"in_progress",
      "priority":"high","project":"home","due_date":"2025-03-01","recurrence":"weekly",
      "tags":["a",1,"b"],"assignee":"tovi@example.com","assignee_handle":"tovi",
      "description":"one\ntwo","created_at":"2025-01-01T00:00:00Z"})"));
  // A failing file list does not fail show_task; the Attachments line is left out.
  server().scriptReply("file.list", 500, R"({"success":false,"error":"storage down"})");
  Answer a = call("show_task", {{"id", "t2"}});
  EXPECT_FALSE(a.isError);
  // The non-string tag is skipped and the rest joined with ", "; with a handle the assignee reads
  // "@handle (email)".
  EXPECT_EQ(a.text,
            "Title: Full\nID: t2\nStatus: in_progress\nPriority: high\nProject: home\n"
            "Due: 2025-03-01\nRecurs: weekly\nTags: a, b\nAssignee: @tovi (tovi@example.com)\n"
            "Description: one\ntwo\nCreated: 2025-01-01T00:00:00Z");

  server().scriptReply("task.get", 404, R"({"success":false,"error":"Task not found: t3"})");
  Answer missing = call("show_task", {{"id", "t3"}});
  EXPECT_TRUE(missing.isError);
  EXPECT_EQ(missing.text, "Task not found: t3");
}

TEST_F(ServeTest, EditTaskSendsOnlyWhatIsGiven) {
  std::string id = addTask({{"title", "Draft"}, {"tags", "x"}});
  struct Case {
    json arguments;
    json sent;
  };
  const std::vector<Case> cases = {
      {{{"title", "Final"}, {"priority", "high"}},
       {{"id", id}, {"title", "Final"}, {"priority", "high"}}},
      {{{"tags", "NONE"}}, {{"id", id}, {"tags", "none"}}},
      {{{"tags", " , ,"}}, {{"id", id}}},
      {{{"tags", "a, b"}, {"description", "none"}, {"due_date", "none"}},
       {{"id", id}, {"tags", {"a", "b"}}, {"description", "none"}, {"due_date", "none"}}},
  };
  for (const auto& c : cases) {
    json arguments = c.arguments;
    // Every case edits the same task; its title stays "Final" after the first case.
    arguments["id"] = id;
    Answer a = call("edit_task", arguments);
    EXPECT_FALSE(a.isError) << a.text;
    EXPECT_EQ(a.text, "Updated: Final");
    EXPECT_EQ(lastData("task.edit"), c.sent) << c.arguments.dump();
  }
  Answer assignee = call("edit_task", {{"id", id}, {"assignee", "nobody-here"}});
  EXPECT_TRUE(assignee.isError);
  // The assignee is sent unchanged, and the service's refusal is the answer.
  EXPECT_EQ(lastData("task.edit"), json({{"id", id}, {"assignee", "nobody-here"}}));
}

// --- Project and profile tools ---

TEST_F(ServeTest, ProjectsListAddAndMembers) {
  EXPECT_EQ(call("list_projects").text, "No projects found.");
  EXPECT_EQ(lastData("project.list"), json::object());

  Answer added = call("add_project", {{"name", "Home"}});
  std::string id = server().db().query("SELECT public_id FROM projects")[0].text("public_id");
  // Without an alias the answer shows the project's public ID in its place.
  EXPECT_EQ(added.text, fmt::format("Created project: Home (alias: {})", id));
  EXPECT_EQ(lastData("project.add"), json({{"name", "Home"}}));
  EXPECT_EQ(call("add_project", {{"name", "Work"}, {"alias", "w"}}).text,
            "Created project: Work (alias: w)");
  EXPECT_EQ(lastData("project.add"), json({{"name", "Work"}, {"alias", "w"}}));

  std::string text = call("list_projects").text;
  // The listing shows "alias:-" for a project without one.
  EXPECT_NE(text.find(fmt::format("{} | Home | alias:-", id)), std::string::npos) << text;
  EXPECT_NE(text.find(" | Work | alias:w"), std::string::npos) << text;

  // The invitee must exist for the share to succeed.
  server().seedAccount("bo@example.com", "");
  EXPECT_EQ(call("share_project", {{"id", "w"}, {"email", "bo@example.com"}}).text,
            "Invitation sent to bo@example.com for project Work");
  EXPECT_EQ(lastData("project.share"), json({{"id", "w"}, {"email", "bo@example.com"}}));
  EXPECT_EQ(call("project_members", {{"id", "w"}}).text,
            "Members:\n  @ana (ana@example.com) [owner]\nPending invites:\n"
            "  bo@example.com (invited by ana@example.com)");
}

TEST_F(ServeTest, ProjectMembersAndInvitesShapes) {
  scriptData("project.members",
             json::parse(R"({"members":[{"handle":"ana","email":"ana@example.com","role":"owner"},
                                        {"email":"bo@example.com","role":"member"}],
                             "invites":[]})"));
  EXPECT_EQ(call("project_members", {{"id", "p1"}}).text,
            "Members:\n  @ana (ana@example.com) [owner]\n  bo@example.com (member)");
  scriptData("project.members", {{"members", json::array()}, {"invites", json::array()}});
  // Empty members and invites give one line, not two headings.
  EXPECT_EQ(call("project_members", {{"id", "p1"}}).text, "No members found.");

  EXPECT_EQ(call("project_invites").text, "No pending invitations.");
  EXPECT_EQ(lastData("project.invites"), json::object());
  scriptData("project.invites", json::parse(R"([{"project_id":"p1","project_name":"Home",
                                                 "invited_by":"bo@example.com"}])"));
  EXPECT_EQ(call("project_invites").text, "p1 | Home | invited by bo@example.com");
}

TEST_F(ServeTest, ShareWithAHandleSendsItUnchanged) {
  call("add_project", {{"name", "Work"}, {"alias", "w"}});
  server().seedAccount("tovi@example.com", "tovi");
  Answer a = call("share_project", {{"id", "w"}, {"email", "@tovi"}});
  // A handle is sent in the email field as typed, and the service resolves it.
  EXPECT_EQ(lastData("project.share"), json({{"id", "w"}, {"email", "@tovi"}}));
  EXPECT_EQ(a.text, "Invitation sent to @tovi for project Work");

  Answer refused = call("share_project", {{"id", "w"}, {"email", "@nobody"}});
  EXPECT_TRUE(refused.isError);
  EXPECT_EQ(refused.text, "No user with the handle @nobody");
}

TEST_F(ServeTest, SetProfileLeavesTheLocalHandleAlone) {
  std::string before = readConfig();
  Answer a = call("set_profile", {{"handle", "anna"}});
  EXPECT_EQ(a.text, "Handle set: @anna");
  EXPECT_FALSE(a.isError);
  // The local configuration is not rewritten when the handle changes.
  EXPECT_EQ(readConfig(), before);

  call("set_profile", {{"handle", "@Anna"}});
  // The handle is sent as typed, with its @ and capital letter.
  EXPECT_EQ(lastData("user.set_handle"), json({{"handle", "@Anna"}}));
}

// --- File tools ---

TEST_F(ServeTest, UploadListAndDelete) {
  std::string task = addTask({{"title", "Docs"}});
  EXPECT_EQ(call("list_files", {{"task_id", task}}).text, "No attachments.");

  std::string path = writeFile("notes.txt", "hello");
  Answer up = call("upload_file", {{"task_id", task}, {"file_path", path}});
  // The answer echoes the path as given.
  EXPECT_EQ(up.text, fmt::format("Uploaded {} to task {}", path, task));
  std::string fileId = lastData("file.confirm")["file_id"];
  // Upload progress goes to stderr, since stdout carries only protocol lines.
  EXPECT_NE(session().child().errorText().find("Uploading notes.txt (5 B)...\n"), std::string::npos)
      << session().child().errorText();
  EXPECT_NE(session().child().errorText().find(fmt::format("Uploaded: notes.txt ({})", fileId)),
            std::string::npos);

  EXPECT_EQ(call("list_files", {{"task_id", task}}).text,
            fmt::format("{} | notes.txt | text/plain", fileId));

  EXPECT_EQ(call("delete_file", {{"task_id", task}, {"file_id", fileId}}).text,
            fmt::format("Deleted file {} from task {}", fileId, task));
  EXPECT_EQ(lastData("file.delete"), json({{"task_id", task}, {"file_id", fileId}}));
  EXPECT_EQ(call("list_files", {{"task_id", task}}).text, "No attachments.");
}

TEST_F(ServeTest, UploadFailures) {
  std::string task = addTask({{"title", "Docs"}});
  // The addTask request is forgotten, so only requests from the refused uploads would count below.
  server().clearRequests();
  Answer dir = call("upload_file", {{"task_id", task}, {"file_path", workDir()}});
  EXPECT_TRUE(dir.isError);
  EXPECT_EQ(dir.text, "cannot upload a directory");
  Answer missing = call("upload_file", {{"task_id", task}, {"file_path", "no-such-file"}});
  EXPECT_TRUE(missing.isError);
  EXPECT_EQ(missing.text.rfind("cannot open file: ", 0), 0u) << missing.text;
  EXPECT_TRUE(server().requests().empty());

  // A request may have been shaped by anyone's text: nothing that could hold the server for
  // ever, and never the file with the API key, by whatever path it is named.
  const std::string fifo = workDir() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(configPath(), workDir() + "/innocent.json");
  const std::string configRelative =
      fs::relative(configPath(), workDir()).string();  // the server runs in workDir()
  // A FIFO could block the open for ever and /dev/zero never ends; the configuration is refused by
  // its own path, through a symlink and by a relative path.
  const std::pair<std::string, std::string> refused[] = {
      {fifo, "cannot upload anything but a regular file"},
      {"/dev/zero", "cannot upload anything but a regular file"},
      {configPath(), "cannot upload the configuration file: it holds the API key"},
      {workDir() + "/innocent.json", "cannot upload the configuration file: it holds the API key"},
      {configRelative, "cannot upload the configuration file: it holds the API key"},
  };
  for (const auto& [path, message] : refused) {
    Answer a = call("upload_file", {{"task_id", task}, {"file_path", path}});
    EXPECT_TRUE(a.isError) << path;
    EXPECT_EQ(a.text, message) << path;
  }
  EXPECT_TRUE(server().requests().empty());

  Answer relative = call("upload_file", {{"task_id", task}, {"file_path", "rel.txt"}});
  // A relative path is resolved against the server's working directory, where the file does not
  // exist yet.
  EXPECT_TRUE(relative.isError) << "nothing called rel.txt yet";
  writeFile("rel.txt", "x");
  EXPECT_EQ(call("upload_file", {{"task_id", task}, {"file_path", "rel.txt"}}).text,
            fmt::format("Uploaded rel.txt to task {}", task));
}

TEST_F(ServeTest, FileURLAndDownload) {
  std::string task = addTask({{"title", "Docs"}});
  std::string fileId = upload(task, writeFile("report.pdf", "%PDF-1.4 body"));

  Answer url = call("get_file_url", {{"task_id", task}, {"file_id", fileId}});
  EXPECT_TRUE(std::regex_match(
      url.text, std::regex(R"(URL: https://127\.0\.0\.1:\d+/\S+\nFilename: report\.pdf)")))
      << url.text;

  // Downloads go to the temporary directory as task-<task id>-<filename>.
  std::string target = (fs::path(tmpDir()) / fmt::format("task-{}-report.pdf", task)).string();
  for (int round = 0; round < 2; ++round) {
    Answer got = call("download_file", {{"task_id", task}, {"file_id", fileId}});
    EXPECT_FALSE(got.isError) << got.text;
    // "%PDF-1.4 body" is 13 bytes.
    EXPECT_EQ(got.text, fmt::format("Downloaded to: {}\nFilename: report.pdf\nSize: 13 B", target));
    EXPECT_EQ(testfiles::readFile(target), "%PDF-1.4 body");
    // The temporary directory is shared with other users.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Longer content written between rounds shows that the next download replaces the file instead
    // of writing over its start.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "stale and longer content";
  }

  scriptData("file.url", {{"filename", "x.bin"}});
  // get_file_url prints whatever URL the service gives, even none.
  EXPECT_EQ(call("get_file_url", {{"task_id", task}, {"file_id", fileId}}).text,
            "URL: \nFilename: x.bin");
  scriptData("file.url", {{"filename", "x.bin"}, {"url", ""}});
  Answer noURL = call("download_file", {{"task_id", task}, {"file_id", fileId}});
  // download_file refuses an empty URL instead of fetching it.
  EXPECT_TRUE(noURL.isError);
  EXPECT_EQ(noURL.text, "no download URL returned");

  Answer unknown = call("download_file", {{"task_id", task}, {"file_id", "nope"}});
  EXPECT_TRUE(unknown.isError);
  EXPECT_EQ(unknown.text, "File not found");
}

TEST_F(ServeTest, DownloadKeepsToTheTemporaryDirectory) {
  std::string task = addTask({{"title", "Pics"}});
  std::string fileId = upload(task, writeFile("c.png", "png bytes"));
  Answer url = call("get_file_url", {{"task_id", task}, {"file_id", fileId}});
  // Skips "URL: ", five characters, and stops at the newline.
  std::string storageURL = url.text.substr(5, url.text.find('\n') - 5);

  struct Case {
    std::string taskId;
    std::string filename;
    std::string fileName;  // what lands in the temporary directory
  };
  const std::vector<Case> cases = {
      {task, "a/b/c.png", fmt::format("task-{}-c.png", task)},
      {"../../" + task, "..\\..\\evil.png", fmt::format("task-{}-evil.png", task)},
  };
  for (const auto& c : cases) {
    scriptData("file.url", {{"url", storageURL}, {"filename", c.filename}});
    Answer got = call("download_file", {{"task_id", c.taskId}, {"file_id", fileId}});
    std::string target = (fs::path(tmpDir()) / c.fileName).string();
    EXPECT_EQ(got.text,
              fmt::format("Downloaded to: {}\nFilename: {}\nSize: 9 B", target, c.filename));
    EXPECT_EQ(testfiles::readFile(target), "png bytes");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmpDir())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  // Only the two expected files exist, so nothing was written elsewhere in the directory.
  EXPECT_EQ(left, (std::vector<std::string>{cases[0].fileName, cases[1].fileName}));
}

TEST_F(ServeTest, RefusedDownloadCreatesNoFile) {
  std::string task = addTask({{"title", "Pics"}});
  std::string fileId = upload(task, writeFile("c.png", "png bytes"));
  Answer url = call("get_file_url", {{"task_id", task}, {"file_id", fileId}});
  std::string storageURL = url.text.substr(5, url.text.find('\n') - 5);
  // The storage path runs from "/storage/" up to the query string, which is what scriptReply is
  // keyed on.
  std::string path = storageURL.substr(storageURL.find("/storage/"));
  path = path.substr(0, path.find('?'));
  server().scriptReply(path, 403, "<Error>AccessDenied</Error>", "application/xml");

  Answer refused = call("download_file", {{"task_id", task}, {"file_id", fileId}});
  EXPECT_TRUE(refused.isError);
  EXPECT_EQ(refused.text, "download failed (HTTP 403)");
  // A refused download leaves no file, partial or empty.
  EXPECT_TRUE(fs::is_empty(tmpDir()));
}

TEST_F(ServeTest, ConcurrentDownloadsOfOneFileStayWhole) {
  std::string task = addTask({{"title", "Big"}});
  // 3 << 20 is 3 MiB; every 4096-byte block starts with a letter cycling through a to z, so blocks
  // in the wrong place would not match.
  std::string content(3 << 20, 'z');
  for (size_t i = 0; i < content.size(); i += 4096) {
    content[i] = static_cast<char>('a' + (i / 4096) % 26);
  }
  std::string fileId = upload(task, writeFile("big.bin", content));
  McpSession& s = session();
  // Three downloads of the same file to the same target run at once.
  for (int id : {101, 102, 103}) {
    s.sendRequest(
        id, "tools/call",
        {{"name", "download_file"}, {"arguments", {{"task_id", task}, {"file_id", fileId}}}});
  }
  for (int id : {101, 102, 103}) {
    Answer a = answerOf(s.await(id));
    EXPECT_FALSE(a.isError) << a.text;
  }
  std::string target = (fs::path(tmpDir()) / fmt::format("task-{}-big.bin", task)).string();
  EXPECT_TRUE(testfiles::readFile(target) == content);
  // Exactly one file remains: no temporary copies are left over.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmpDir()), fs::directory_iterator()), 1);
}

// --- Long transfers: progress and cancellation ---

// The progress notifications among `lines` that carry `token`.
std::vector<json> progressFor(const std::vector<json>& lines, const json& token, size_t from = 0) {
  std::vector<json> found;
  for (size_t i = from; i < lines.size(); ++i) {
    const json& line = lines[i];
    // Defaults keep lines without method or params from throwing.
    if (line.value("method", "") == "notifications/progress" &&
        line.value("params", json::object()).value("progressToken", json()) == token) {
      found.push_back(line["params"]);
    }
  }
  return found;
}

TEST_F(ServeTest, TransfersReportGrowingProgressBeforeTheirAnswerToAClientThatAsks) {
  std::string task = addTask({{"title", "Slow files"}});
  // 2 << 20 is 2 MiB, so at the storage rate set below each transfer takes about a second.
  const int64_t size = 2 << 20;
  const std::string path = writeFile("slow.bin", std::string(size, 's'));
  server().setStorageRate(2 << 20);  // about a second each way
  McpSession& s = session();
  // Calls the tool with `id` as its progress token; its progress reports.
  auto watched = [&](const json& id, const std::string& tool, const json& arguments) {
    // The request id doubles as the progress token.
    s.sendRequest(id, "tools/call",
                  {{"name", tool}, {"arguments", arguments}, {"_meta", {{"progressToken", id}}}});
    Answer a = answerOf(s.await(id));
    EXPECT_FALSE(a.isError) << a.text;
    // Lines up to here arrived before or with the answer.
    const size_t answeredAt = s.unclaimed().size();
    // The ping round trip ensures anything written before its answer has been read.
    EXPECT_EQ(s.request(id.dump() + "-ping", "ping")["result"], json::object());
    EXPECT_TRUE(progressFor(s.unclaimed(), id, answeredAt).empty()) << "nothing once answered";
    return progressFor(s.unclaimed(), id);
  };
  auto check = [&](const std::vector<json>& reports, const std::string& last) {
    // Between two and twelve reports, with total the file size and progress strictly rising to it.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_LE(reports.size(), 12u) << "a few a second at most";
    for (size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i]["total"], size) << reports[i];
      EXPECT_TRUE(reports[i]["message"].is_string()) << reports[i];
      if (i > 0) {
        EXPECT_GT(reports[i]["progress"], reports[i - 1]["progress"]) << reports[i];
      }
    }
    // The last report covers the whole file.
    EXPECT_EQ(reports.back()["progress"], size);
    EXPECT_EQ(reports.back()["message"], last);
  };
  check(watched("up", "upload_file", {{"task_id", task}, {"file_path", path}}),
        "Uploaded 2.0 MB of 2.0 MB");
  auto confirmed = server().actionCalls("file.confirm");
  ASSERT_EQ(confirmed.size(), 1u);
  // A numeric id serves as the token just as the string did.
  check(watched(7, "download_file", {{"task_id", task}, {"file_id", confirmed[0].data["file_id"]}}),
        "Downloaded 2.0 MB of 2.0 MB");

  // Without a token: no notification.
  server().setStorageRate(0);
  // Only lines after this point belong to the call without a token.
  const size_t before = s.unclaimed().size();
  EXPECT_FALSE(call("upload_file", {{"task_id", task}, {"file_path", path}}).isError);
  for (size_t i = before; i < s.unclaimed().size(); ++i) {
    EXPECT_NE(s.unclaimed()[i].value("method", ""), "notifications/progress") << s.unclaimed()[i];
  }
}

TEST_F(ServeTest, ACancelledDownloadIsNeverAnsweredLeavesNoFileAndServingGoesOn) {
  std::string task = addTask({{"title", "Cancelled"}});
  std::string fileId = upload(task, writeFile("big.bin", std::string(3 << 20, 'c')));
  // 3 MiB at 1 MiB per second takes three seconds.
  server().setStorageRate(1 << 20);  // three seconds, unless cancelled
  McpSession& s = session();
  s.sendRequest(201, "tools/call",
                {{"name", "download_file"},
                 {"arguments", {{"task_id", task}, {"file_id", fileId}}},
                 {"_meta", {{"progressToken", "dl"}}}});
  // Once the bytes are moving, the client gives up on the call.
  ASSERT_TRUE(s.awaitSeen([](const json& line) {
    return !progressFor(std::vector<json>{line}, "dl").empty();
  })) << s.child().errorText();
  s.send({{"jsonrpc", "2.0"},
          {"method", "notifications/cancelled"},
          {"params", {{"requestId", 201}, {"reason", "user gave up"}}}});
  // Serving goes on after the cancellation: the file list answer starts with the file's ID.
  EXPECT_EQ(call("list_files", {{"task_id", task}}).text.find(fileId), 0u);
  // The end of input waits for every call still running: the cancelled one has ended too.
  EXPECT_EQ(s.finish(), 0) << s.child().errorText();
  // Id 201 never gets an answer, neither result nor error.
  for (const json& line : s.unclaimed()) {
    EXPECT_NE(line.value("id", json()), 201) << line;
  }
  EXPECT_TRUE(fs::is_empty(tmpDir())) << "a partial or complete download was left";
  // Already finished, so TearDown must not finish it again.
  session_.reset();
}

// --- Concurrency ---

TEST_F(ServeTest, ConcurrentCallsAreAnsweredByTheirIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    ids.push_back(addTask({{"title", fmt::format("Task {}", i)}}));
  }
  // Each show_task is held 50 ms, so the eight calls overlap.
  server().setDelay("task.get", 50ms);
  McpSession& s = session();
  // Sent in reverse order, so answers matched by position would be wrong.
  for (int i = 7; i >= 0; --i) {
    s.sendRequest(fmt::format("req-{}", i), "tools/call",
                  {{"name", "show_task"}, {"arguments", {{"id", ids[i]}}}});
  }
  // Other requests are still answered while the calls are pending.
  s.sendRequest(99, "ping");
  EXPECT_EQ(s.await(99)["result"], json::object());
  for (int i = 0; i < 8; ++i) {
    Answer a = answerOf(s.await(fmt::format("req-{}", i)));
    EXPECT_EQ(a.text.rfind(fmt::format("Title: Task {}\nID: {}\n", i, ids[i]), 0), 0u) << a.text;
  }
}

// --- Connections: one transport serves every call of the process ---

TEST_F(ServeTest, CallsOneAfterAnotherUseOneConnection) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(call("list_tasks").isError);
  }
  auto calls = server().actionCalls("task.list");
  ASSERT_EQ(calls.size(), 3u);
  // Each call goes on the first call's connection.
  EXPECT_EQ(calls[1].connection, calls[0].connection);
  EXPECT_EQ(calls[2].connection, calls[0].connection);
}

TEST_F(ServeTest, AServerNobodyTrustsIsRefusedAfterATrustedOneWasReached) {
  ASSERT_FALSE(call("list_tasks").isError);
  // The restarted server is one the binary must not trust.
  restartServer("untrusted");
  Answer a = call("list_tasks");
  EXPECT_TRUE(a.isError);
  EXPECT_EQ(a.text, "Connection failed. Check your internet and try again.");
  // The refused server receives no request.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(ServeTest, AConnectionTheServerClosedWhileIdleIsReplaced) {
  // The server closes a connection idle for 100 ms.
  server().setIdleTimeout(100ms);
  ASSERT_FALSE(call("list_tasks").isError);
  std::this_thread::sleep_for(500ms);  // the server closes the idle connection meanwhile
  Answer a = call("list_tasks");
  EXPECT_FALSE(a.isError) << a.text;
  auto calls = server().actionCalls("task.list");
  ASSERT_EQ(calls.size(), 2u);
  // The second call succeeds on a new connection.
  EXPECT_NE(calls[1].connection, calls[0].connection);
}

// What a server says on a connection left idle (many send "408 Request Timeout" before they
// hang up) answers no call: the next call goes on a new connection and gets its own answer.
TEST_F(ServeTest, ATimeoutNoticeOnAnIdleConnectionIsNotTakenForTheNextAnswer) {
  const std::vector<std::pair<std::string, std::string>> tasks = {
      {addTask({{"title", "First"}}), "First"}, {addTask({{"title", "Second"}}), "Second"}};
  const std::string page = "<h1>Request Timeout</h1>";
  server().setIdleTimeout(100ms);
  // The 408 page is written to the idle connection before it is closed.
  server().setIdleFarewell(devserver::responseHead(408, "text/html", page.size(), false) + page);
  for (const auto& [id, title] : tasks) {
    std::this_thread::sleep_for(500ms);  // the server gives up on the idle connection meanwhile
    Answer a = call("show_task", {{"id", id}});
    EXPECT_FALSE(a.isError) << a.text;
    // Each call gets its own task, not the timeout notice.
    EXPECT_TRUE(a.text.starts_with(fmt::format("Title: {}\nID: {}\n", title, id))) << a.text;
  }
  auto calls = server().actionCalls("task.get");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[1].connection, calls[0].connection);
}

// A reply nobody asked for, sent after an answer, is not the answer to the next call.
TEST_F(ServeTest, AnExtraReplyIsNotTakenForTheAnswerToTheNextCall) {
  const std::string first = addTask({{"title", "First"}});
  const std::string second = addTask({{"title", "Second"}});
  const std::string envelope =
      json({{"success", true}, {"data", {{"id", first}, {"title", "First"}}}}).dump();
  devserver::ScriptedReply twice{.status = 200, .body = envelope};
  // After the answer the server sends a second, unasked response on the same connection.
  twice.unasked =
      devserver::responseHead(200, "application/json", envelope.size(), true) + envelope;
  server().scriptReply("task.get", twice);
  Answer a = call("show_task", {{"id", first}});
  EXPECT_TRUE(a.text.starts_with(fmt::format("Title: First\nID: {}\n", first))) << a.text;

  for (int i = 0; i < 2; ++i) {
    a = call("show_task", {{"id", second}});
    EXPECT_FALSE(a.isError) << a.text;
    EXPECT_TRUE(a.text.starts_with(fmt::format("Title: Second\nID: {}\n", second))) << a.text;
  }
  auto calls = server().actionCalls("task.get");
  ASSERT_EQ(calls.size(), 3u);
  // The call after the extra reply goes on a new connection; the next one reuses that new
  // connection.
  EXPECT_NE(calls[1].connection, calls[0].connection);
  EXPECT_EQ(calls[2].connection, calls[1].connection);
}

TEST_F(ServeTest, ARequestThatWentOutIsNeverSentAgain) {
  ASSERT_FALSE(call("list_tasks").isError);
  // The server takes the next call on the open connection and hangs up without an answer.
  server().scriptReply("task.list", 0, "");
  Answer a = call("list_tasks");
  EXPECT_TRUE(a.isError);
  EXPECT_EQ(a.text, "Connection failed. Check your internet and try again.");
  // Two requests in all: the failed one was not sent again.
  EXPECT_EQ(server().actionCalls("task.list").size(), 2u);
  EXPECT_FALSE(call("list_tasks").isError);
  // The next call works again.
  EXPECT_EQ(server().actionCalls("task.list").size(), 3u);
}

// --- The official SDK client (run through tests/mcp-sdk/run.sh, which installs it) ---

class ServeSdkTest : public ServeTest {};

std::string findNode() {
  // The first executable node in these directories; an empty string when none is found.
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    fs::path node = fs::path(dir) / "node";
    if (::access(node.c_str(), X_OK) == 0) {
      return node.string();
    }
  }
  return "";
}

TEST_F(ServeSdkTest, OfficialClientDrivesTheServer) {
  const char* sdk = std::getenv("MCP_SDK_DIR");
  std::string node = findNode();
  if (!sdk || node.empty()) {
    // With MCP_SDK_REQUIRED set, a missing node or SDK fails the test instead of skipping it.
    if (std::getenv("MCP_SDK_REQUIRED")) {
      FAIL() << "node or the SDK folder is missing";
    }
    GTEST_SKIP() << "run through tests/mcp-sdk/run.sh";
  }
  // Four seconds of upload: longer than the client's time limit for the call. WinHTTP counts
  // an upload's bytes as it hands them to the system, which takes megabytes at once over
  // loopback, so through it (task.exe under wine) the progress runs ahead of the slowed storage
  // and stops before the answer: there the client only checks the progress.
  const std::string slow = writeFile("slow.bin", std::string(4 << 20, 's'));
  // 4 MiB at 1 MiB per second is four seconds of upload.
  server().setStorageRate(1 << 20);
  const bool throughWinHTTP = std::getenv("TASK_WINDOWS_EXE") != nullptr;
  e2e::ProcessSpec spec = taskSpec({}, {{"TASK_VERSION", e2e::kVersion}});
  spec.program = node;
  // The client script gets the task binary, the SDK directory, the slow file and which limit case
  // to run.
  spec.argv = {
      "node", std::string(e2e::kSourceDir) + "/tests/mcp-sdk/client.mjs", e2e::taskBinary(), sdk,
      slow,   throughWinHTTP ? "within-limit" : "outlasts-limit"};
  spec.timeout = 120s;
  e2e::ProcessOutcome outcome = e2e::runPiped(spec);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.result.status, 0) << outcome.result.out << outcome.result.err;
  // The client prints "ok" when all its checks passed.
  EXPECT_EQ(outcome.result.out, "ok\n") << outcome.result.err;
}

}  // namespace
