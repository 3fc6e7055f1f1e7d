// The command tree, the pre-run hook's handle onboarding, and how the client reports every
// way a service exchange can fail, seen from the real binary.

#include <string>
#include <vector>

#include "tests/e2e/support/actioncount.h"
#include "tests/e2e/support/fixture.h"

namespace {

using nlohmann::json;

// Adds only scriptTask to the shared fixture; credentials are not set up here, so tests that need
// a signed-in user call signIn themselves, and NoKeyMeansNoRequest and
// ACorruptConfigReadsAsSignedOut can run without any.
class FoundationTest : public e2e::Test {
 protected:
  // A task record for `task show` to print once the hook lets the command run.
  void scriptTask() {
    // A 200 reply in the success envelope; the title is what
    // OnboardingPromptsUntilTheServiceAcceptsAHandle later looks for in stdout to show the command
    // ran.
    server().scriptReply("task.get", 200,
                         R"({"success":true,"data":{"id":"t1","title":"Buy milk"}})");
  }
};

// One argument-count refusal: the arguments after the binary, the text expected right after
// "Error: ", and the usage line expected right after "Usage:\n".
struct ArgCase {
  std::vector<std::string> args;
  std::string message;
  std::string usage;
};

TEST_F(FoundationTest, ArgumentRulesRefuseBeforeAnythingRuns) {
  // Signed in so that no refusal can come from missing credentials; the check at the end shows
  // none of these cases reached the service.
  signIn();
  const ArgCase cases[] = {
      {{"show"}, "accepts 1 arg(s), received 0", "  task show [task_id] [flags]"},
      {{"add", "buy", "milk"}, "accepts 1 arg(s), received 2", "  task add [title] [flags]"},
      {{"profile", "set", "a", "b"},
       "accepts at most 1 arg(s), received 2",
       "  task profile set [handle] [flags]"},
      {{"attach"},
       "requires at least 1 arg(s), only received 0",
       "  task attach <task_id> [file_path] [flags]"},
      {{"completion"}, "accepts 1 arg(s), received 0", "  task completion [bash|zsh|fish]"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    // rfind with position 0 is a prefix test: only the start of stderr is pinned, so the flag
    // listing that follows the usage line may change without breaking this.
    EXPECT_EQ(r.err.rfind("Error: " + c.message + "\nUsage:\n" + c.usage, 0), 0u) << r.err;
  }
  // No request at all proves argument validation runs before the pre-run hook and any service
  // call.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(FoundationTest, UnknownCommandSuggestsCloseNames) {
  // "lsit" is close enough to "list" to get a suggestion; "frobnicate" gets none, and then stderr
  // must be exactly the two lines.
  auto close = run({"lsit"});
  EXPECT_EQ(close.status, 1);
  EXPECT_EQ(close.out, "");
  // These checks use find, so they prove each piece is present but not the order between them.
  EXPECT_NE(close.err.find("Error: unknown command \"lsit\" for \"task\"\n"), std::string::npos);
  EXPECT_NE(close.err.find("\n\nDid you mean this?\n"), std::string::npos) << close.err;
  EXPECT_NE(close.err.find("\tlist\n"), std::string::npos) << close.err;
  EXPECT_NE(close.err.find("Run 'task --help' for usage.\n"), std::string::npos);

  auto far = run({"frobnicate"});
  EXPECT_EQ(far.status, 1);
  EXPECT_EQ(far.err,
            "Error: unknown command \"frobnicate\" for \"task\"\n"
            "Run 'task --help' for usage.\n");
}

TEST_F(FoundationTest, HelpPrintsAndExitsZeroWithoutTouchingTheService) {
  // An empty handle means any command that went through onboarding would print the Welcome prompt,
  // which help must not do.
  signIn("ana@example.com", "");
  // "project" and "alias" without a subcommand print their own help and exit 0 rather than
  // failing.
  const std::vector<std::vector<std::string>> asks = {{"--help"},     {"help"},    {"help", "show"},
                                                      {"show", "-h"}, {"project"}, {"alias"}};
  for (const auto& args : asks) {
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << args[0];
    EXPECT_EQ(r.err.find("Welcome!"), std::string::npos) << args[0];
  }
  auto root = run({"--help"});
  EXPECT_NE(root.out.find("CLI for managing personal tasks"), std::string::npos);
  EXPECT_NE(root.out.find("Put a task on hold (waiting on others)"), std::string::npos);
  EXPECT_EQ(root.out.find("admin"), std::string::npos) << "hidden commands stay unlisted";
  EXPECT_NE(run({"project", "--help"}).out.find("Share a project with someone"), std::string::npos);
  // No user.me call shows the help paths skip the hook's handle lookup entirely.
  EXPECT_TRUE(server().actionCalls("user.me").empty());
}

TEST_F(FoundationTest, AdminStatsSaysTheDashboardIsNotAvailable) {
  signIn();
  auto r = run({"admin", "stats"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: the product dashboard is not available in this client\n");
}

TEST_F(FoundationTest, OnboardingStoresAKnownHandleSilently) {
  signIn("ana@example.com", "");
  // The service already knows a handle for this account, so the hook takes it from user.me and
  // stores it without prompting and without calling user.set_handle.
  server().seedAccount("ana@example.com", "ana");
  scriptTask();
  auto r = run({"show", "t1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(server().actionCalls("user.me").size(), 1u);
  EXPECT_TRUE(server().actionCalls("user.set_handle").empty());
  EXPECT_EQ(readConfigJson()["handle"], "ana");
}

TEST_F(FoundationTest, OnboardingPromptsUntilTheServiceAcceptsAHandle) {
  signIn("ana@example.com", "");
  // Another account owns "taken", so the service refuses it when this user asks for it.
  server().seedAccount("bob@example.com", "taken");
  scriptTask();
  // Input traced: the empty line gives "required" and sends nothing; "  @taken " is trimmed and
  // loses its @, is sent as "taken" and refused; "@Ana" is sent lowercased as "ana" and accepted,
  // giving the two calls checked below.
  auto r = run({"show", "t1"}, "\n  @taken \n@Ana\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "\nWelcome! You need to set your handle to continue.\n"
            "This is how team members will find and assign tasks to you.\n\n"
            "@Handle is required\n"
            "@Handle @taken is already taken\n"
            "@Handle set: @ana\n\n");
  auto sets = server().actionCalls("user.set_handle");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].data, json({{"handle", "taken"}}));
  EXPECT_EQ(sets[1].data, json({{"handle", "ana"}}));
  EXPECT_EQ(readConfigJson()["handle"], "ana");
  EXPECT_NE(r.out.find("Buy milk"), std::string::npos) << "the command runs after the handle";
}

TEST_F(FoundationTest, OnboardingEndsTheCommandAtEndOfInput) {
  signIn("ana@example.com", "");
  // After "required" the prompt "@" is shown again, then end of input ends the command with an
  // error, so task.get is never called and no handle is saved.
  auto r = run({"show", "t1"}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("@Handle is required\n@"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: "), std::string::npos);
  EXPECT_TRUE(server().actionCalls("task.get").empty());
  EXPECT_FALSE(readConfigJson().contains("handle"));
}

TEST_F(FoundationTest, CommandsThatNeverAskForAHandle) {
  signIn("ana@example.com", "");
  // None of these goes through onboarding, so user.me and user.set_handle are never asked.
  for (std::string name : {"whoami", "profile", "logout", "version"}) {
    auto r = run({name});
    EXPECT_EQ(r.err.find("Welcome!"), std::string::npos) << name;
  }
  EXPECT_TRUE(server().actionCalls("user.me").empty());
  EXPECT_TRUE(server().actionCalls("user.set_handle").empty());
}

struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  std::string message;
};

TEST_F(FoundationTest, ServiceFailuresBecomeOneErrorLine) {
  signIn();
  // 1000 characters, so the 502 case shows the quote cut to its first 200 plus "...".
  const std::string html(1000, 'x');
  // A "success" that is the string "true" instead of a boolean, or an empty error, both end as
  // "Unknown error"; a 403 shows the service's error when the body is JSON and "Access denied"
  // when it is not.
  const ReplyCase cases[] = {
      {"401", 401, R"({"success":false,"error":"nope"})", "Invalid API key. Run: task login"},
      {"403 json", 403, R"({"success":false,"error":"Not your project"})", "Not your project"},
      {"403 html", 403, "<html>forbidden</html>", "Access denied"},
      {"502 html", 502, html, "Invalid response from API: " + html.substr(0, 200) + "..."},
      {"success as text", 200, R"({"success":"true","data":{}})", "Unknown error"},
      {"empty error", 400, R"({"success":false,"error":""})", "Unknown error"},
      {"service refusal", 404, R"({"success":false,"error":"Task not found: t1"})",
       "Task not found: t1"},
  };
  for (const auto& c : cases) {
    // Every reply is declared text/html, JSON bodies included; the JSON cases still show the
    // service's error, so the client goes by the body rather than the declared type.
    server().scriptReply("task.get", c.status, c.body, "text/html");
    auto r = run({"show", "t1"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "Error: " + c.message + "\n") << c.name;
  }
}

TEST_F(FoundationTest, NoKeyMeansNoRequest) {
  // Without signIn no configuration exists, and the client stops before making any request.
  auto r = run({"show", "t1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Not logged in. Run: task login\n");
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

TEST_F(FoundationTest, TheRequestCarriesTheKeyAndTheEnvelope) {
  const std::string key = signIn();
  scriptTask();
  ASSERT_EQ(run({"show", "t1"}).status, 0);
  auto calls = server().actionCalls("task.get");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].headers.at("x-api-key"), key);
  EXPECT_EQ(calls[0].headers.at("content-type"), "application/json");
  // Compared byte for byte, so the envelope's key order, action before data, is part of what is
  // checked.
  EXPECT_EQ(calls[0].body, R"({"action":"task.get","data":{"id":"t1"}})");
}

TEST_F(FoundationTest, AnUntrustedCertificateIsAConnectionFailure) {
  signIn();
  // With the server restarted in its "untrusted" mode the client gives up during the connection,
  // before any request is logged.
  restartServer("untrusted");
  auto r = run({"show", "t1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Connection failed. Check your internet and try again.\n");
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(FoundationTest, ACorruptConfigReadsAsSignedOut) {
  // Text that is not JSON, an email of the wrong type, and an array in place of an object each
  // read as no login rather than as a separate error.
  for (std::string text : {"not json", R"({"email": 5, "api_key": "k"})", "[]"}) {
    writeConfig(text);
    auto r = run({"show", "t1"});
    EXPECT_EQ(r.err, "Error: Not logged in. Run: task login\n") << text;
  }
}

// The configuration's location depends on the home directory; without one the command stops
// at the first need of it, with one unstyled line.
TEST_F(FoundationTest, AnUnknownHomeDirectoryEndsTheCommand) {
  // One command needs credentials and the other only reads the local alias list; both stop at the
  // first use of the configuration path.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"show", "t1"}, {"alias", "list"}}) {
    // HOME is set but empty, and the client reports it the same way as an undefined variable.
    auto r = run(args, "", {{"HOME", ""}});
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "Error: cannot determine home directory: $HOME is not defined\n") << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
}

}  // namespace
