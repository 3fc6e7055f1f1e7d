// Projects, sharing, invitations and membership, seen from the real binary; a second account
// runs with a home directory of its own against the same service.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "cli/internal/config/config.h"
#include "tests/e2e/support/actioncount.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every test starts signed in with the handle "ana", so no command here runs onboarding; anaKey_
// keeps the key for direct postAction calls.
class ProjectsTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    anaKey_ = signIn("ana@example.com", "ana");
  }

  // The environment of a second signed-in user, Bo, whose home sits beside the test's own.
  e2e::Env asBo() {
    // The second home sits beside the test's own, so runs under the returned Env read a separate
    // configuration while talking to the same service.
    std::string boHome = (fs::path(home()).parent_path() / "home-bo").string();
    // The existence check lets asBo be called more than once per test: the account is seeded and
    // its configuration written only on the first call, and later calls reuse boKey_.
    if (!fs::exists(boHome)) {
      // seedAccount returns the new account's API key, which also serves boKey_'s direct
      // postAction calls.
      boKey_ = server().seedAccount("bo@example.com", "bo");
      config::Config c;
      c.Email = "bo@example.com";
      c.APIKey = boKey_;
      // A stored handle keeps the second account's commands from going through onboarding.
      c.Handle = "bo";
      fs::path dir = fs::path(boHome) / ".config" / "varnow";
      fs::create_directories(dir);
      // config::encode produces the same format the client reads back, so this file stands in for
      // a real login.
      std::ofstream(dir / "config.json") << config::encode(c);
      ::chmod((dir / "config.json").c_str(), 0600);
    }
    // Only HOME is overridden; everything else in the run's environment stays as the fixture sets
    // it.
    return {{"HOME", boHome}};
  }

  // Creates a project of Ana's and returns its ID as the service handed it out.
  std::string addProject(const std::string& name, const std::string& alias = "") {
    std::vector<std::string> args = {"project", "add", name};
    if (!alias.empty()) {
      args.insert(args.end(), {"-a", alias});
    }
    // A failed add is recorded by EXPECT_EQ but the lookup still runs, returning an empty string
    // when no row matches.
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The ID is read from the service's database by name; back() takes the newest row when two
    // projects share a name.
    auto rows = server().db().query("SELECT public_id FROM projects WHERE name = ?", {name});
    return rows.empty() ? "" : rows.back().text("public_id");
  }

  // The data of the most recent call to that action, or a null json when there was none, which
  // never equals the objects the tests compare it with.
  json lastData(const std::string& action) {
    auto calls = server().actionCalls(action);
    return calls.empty() ? json() : calls.back().data;
  }

  // Today's date in UTC as year-month-day, the form the tables show for records the service
  // creates during the test.
  static std::string today() {
    return fmt::format(
        "{:%Y-%m-%d}",
        fmt::gmtime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())));
  }

  std::string anaKey_;
  std::string boKey_;
};

TEST_F(ProjectsTest, AddNamesTheProjectByAliasOrId) {
  auto plain = run({"project", "add", "Work"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // Without -a the request carries no alias key at all, not an empty one.
  EXPECT_EQ(lastData("project.add"), json({{"name", "Work"}}));
  std::string id = server().db().query("SELECT public_id FROM projects")[0].text("public_id");
  // Without an alias the creation line names the project by its ID; with one, as on the next add,
  // by the alias.
  EXPECT_EQ(plain.out, "Created project: Work (" + id + ")\n");

  auto aliased = run({"project", "add", "Home", "-a", "h"});
  EXPECT_EQ(aliased.out, "Created project: Home (h)\n");
  EXPECT_EQ(lastData("project.add"), json({{"name", "Home"}, {"alias", "h"}}));

  // The long flag is the same option; the duplicate alias is refused by the service, and nothing
  // reaches stdout.
  auto taken = run({"project", "add", "House", "--alias", "h"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.out, "");
  EXPECT_EQ(taken.err, "Error: You already have a project with the alias 'h'\n");
}

TEST_F(ProjectsTest, ListShowsEveryProjectWithTheCallersRole) {
  auto none = run({"project", "list"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "No projects found.\n");
  // Listing sends an empty object as data.
  EXPECT_EQ(lastData("project.list"), json::object());

  std::string work = addProject("Work", "w");
  std::string home = addProject("Home");
  // The extra argument is accepted and ignored rather than refused.
  auto r = run({"project", "list", "ignored"});
  EXPECT_EQ(r.status, 0);
  // The ID column is drawn eight cells wide, so the borders line up only if the service's IDs fill
  // it exactly; a missing alias shows as "-".
  EXPECT_EQ(r.out, fmt::format("┌──────────┬──────┬───────┬───────┐\n"
                               "│ ID       │ Name │ Alias │ Role  │\n"
                               "├──────────┼──────┼───────┼───────┤\n"
                               "│ {} │ Work │ w     │ owner │\n"
                               "│ {} │ Home │ -     │ owner │\n"
                               "└──────────┴──────┴───────┴───────┘\n",
                               work, home));
}

TEST_F(ProjectsTest, EditNeedsAChangeBeforeAnythingElse) {
  // No configuration at all: the refusal comes before it would be read.
  fs::remove(configPath());
  // Empty values for --name and -a count as no change, the same as giving neither; the message
  // goes to stdout yet the status is 1.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"project", "edit", "w"}, {"project", "edit", "w", "--name", "", "-a", ""}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "No changes specified.\n");
    EXPECT_EQ(r.err, "");
  }
  // No action at all shows the refusal comes before any request, even without a configuration.
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

TEST_F(ProjectsTest, EditRenamesAndRealiases) {
  std::string id = addProject("Work", "w");
  auto r = run({"project", "edit", "w", "-n", "Job", "-a", "j"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Updated project: Job (" + id + ")\n");
  // The project is named as typed, "w", and resolved by the service, not the client.
  EXPECT_EQ(lastData("project.edit"), json({{"id", "w"}, {"name", "Job"}, {"alias", "j"}}));

  // Once realiased, "w" no longer names the project, so the service refuses it.
  auto unknown = run({"project", "edit", "w", "-n", "X"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "Error: Project not found: w\n");
}

TEST_F(ProjectsTest, RemoveAsksUnlessForced) {
  addProject("Work", "w");
  // Only "y" confirms; "yes" declines, the command still exits 0 and prints only the prompt.
  auto declined = run({"project", "rm", "w"}, "yes\n");
  EXPECT_EQ(declined.status, 0);
  EXPECT_EQ(declined.out, "Delete project 'w'? [y/N] ");
  EXPECT_TRUE(server().actionCalls("project.delete").empty());

  auto confirmed = run({"project", "rm", "w"}, "y\n");
  EXPECT_EQ(confirmed.status, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "Delete project 'w'? [y/N] Deleted project: w\n");
  EXPECT_EQ(lastData("project.delete"), json({{"id", "w"}}));

  addProject("Home", "h");
  // -f, like --force below, skips the prompt, so stdout holds only the result line.
  auto forced = run({"project", "rm", "h", "-f"});
  EXPECT_EQ(forced.out, "Deleted project: h\n");
  EXPECT_EQ(run({"project", "list"}).out, "No projects found.\n");

  auto gone = run({"project", "rm", "h", "--force"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "Error: Project not found: h\n");
}

TEST_F(ProjectsTest, ShareSendsAHandleOrAddressAsTyped) {
  addProject("Work", "w");
  // Seeds the second account so the handle "bo" can be found by the service.
  asBo();
  struct Case {
    std::string typed;
    std::string sent;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"bo", "@bo", 0, "✓ Invitation sent to bo@example.com for project Work\n", ""},
      {"@bo", "@bo", 1, "", "Error: bo@example.com has already been invited to this project\n"},
      {"@nobody", "@nobody", 1, "", "Error: No user with the handle @nobody\n"},
      {"Cy@Example.com", "Cy@Example.com", 0,
       "✓ Invitation sent to cy@example.com for project Work\n", ""},
      {"dee@", "dee@", 0, "✓ Invitation sent to dee@ for project Work\n", ""},
  };
  for (const auto& c : cases) {
    auto r = run({"project", "share", "w", c.typed});
    EXPECT_EQ(r.status, c.status) << c.typed;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Handles and addresses travel in the same "email" field.
    EXPECT_EQ(lastData("project.share"), json({{"id", "w"}, {"email", c.sent}}));
  }
}

TEST_F(ProjectsTest, ShareLineFallsBackToTheRecipientSent) {
  // This reply carries only the project name, so the line names what was sent, "@bo", as the
  // recipient.
  server().scriptReply("project.share", 200, R"({"success":true,"data":{"project_name":"Work"}})");
  auto r = run({"project", "share", "w", "bo"});
  EXPECT_EQ(r.out, "✓ Invitation sent to @bo for project Work\n");
}

TEST_F(ProjectsTest, TwoAccountsShareJoinSeeTasksAndLeave) {
  std::string id = addProject("Work", "w");
  // Added straight through the service with the owner's key, so the task exists in the project
  // before the second account joins.
  auto task =
      e2e::postAction("task.add", json{{"title", "Plan sprint"}, {"project", "w"}}.dump(), anaKey_);
  ASSERT_EQ(task.status, 200) << task.body;
  auto bo = asBo();

  EXPECT_EQ(run({"project", "invites"}, "", bo).out, "No pending invitations.\n");
  EXPECT_EQ(run({"project", "share", "w", "@bo"}).out,
            "✓ Invitation sent to bo@example.com for project Work\n");

  auto invites = run({"project", "invites"}, "", bo);
  EXPECT_EQ(invites.status, 0);
  EXPECT_EQ(invites.out,
            fmt::format("Pending Invitations\n"
                        "┌─────────┬──────────┬─────────────────┬────────────┐\n"
                        "│ Project │ ID       │ Invited By      │ Date       │\n"
                        "├─────────┼──────────┼─────────────────┼────────────┤\n"
                        "│ Work    │ {} │ ana@example.com │ {} │\n"
                        "└─────────┴──────────┴─────────────────┴────────────┘\n"
                        "\n"
                        "Accept: task project join <id>  |  Decline: task project decline <id>\n",
                        id, today()));

  // Before joining, the project's task is not visible to the second account.
  auto tasksBefore = e2e::postAction("task.list", R"({"include_done":false})", boKey_);
  EXPECT_EQ(json::parse(tasksBefore.body)["data"], json::array()) << "not a member yet";

  auto joined = run({"project", "join", id}, "", bo);
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, "✓ Joined project Work\n");
  // Join sends the project ID exactly as given.
  EXPECT_EQ(lastData("project.join"), json({{"id", id}}));

  auto members = run({"project", "members", "w"});
  EXPECT_EQ(members.out, fmt::format("Members\n"
                                     "┌─────────────────┬────────┬────────────┐\n"
                                     "│ Email           │ Role   │ Joined     │\n"
                                     "├─────────────────┼────────┼────────────┤\n"
                                     "│ ana@example.com │ owner  │ {0} │\n"
                                     "│ bo@example.com  │ member │ {0} │\n"
                                     "└─────────────────┴────────┴────────────┘\n",
                                     today()));
  // The table has no handle column, but the service's data carries one; index 1 is the member, as
  // the owner comes first in the table above.
  auto listed = json::parse(e2e::postAction("project.members", R"({"id":"w"})", anaKey_).body);
  EXPECT_EQ(listed["data"]["members"][1]["handle"], "bo");

  auto projects = run({"project", "list"}, "", bo);
  // The member sees the owner's alias and its own role.
  EXPECT_NE(projects.out.find("│ " + id + " │ Work │ w     │ member │"), std::string::npos)
      << projects.out;
  auto tasks = json::parse(
      e2e::postAction("task.list", json{{"include_done", false}, {"project", id}}.dump(), boKey_)
          .body);
  ASSERT_EQ(tasks["data"].size(), 1u) << tasks;
  EXPECT_EQ(tasks["data"][0]["title"], "Plan sprint");

  // A member may see the project but not share it.
  auto notOwner = run({"project", "share", id, "cy@example.com"}, "", bo);
  EXPECT_EQ(notOwner.status, 1);
  EXPECT_EQ(notOwner.err, "Error: Only the project owner can share this project\n");

  // The prompt and result line use the ID as typed; after leaving, neither the project nor its
  // task is visible.
  auto left = run({"project", "leave", id}, "y\n", bo);
  EXPECT_EQ(left.status, 0) << left.err;
  EXPECT_EQ(left.out, fmt::format("Leave project '{0}'? [y/N] ✓ Left project {0}\n", id));
  EXPECT_EQ(run({"project", "list"}, "", bo).out, "No projects found.\n");
  auto after = e2e::postAction("task.list", R"({"include_done":false})", boKey_);
  EXPECT_EQ(json::parse(after.body)["data"], json::array());
}

TEST_F(ProjectsTest, DeclinedInvitationCannotBeJoined) {
  std::string id = addProject("Work", "w");
  auto bo = asBo();
  run({"project", "share", "w", "bo"});

  auto declined = run({"project", "decline", id}, "", bo);
  EXPECT_EQ(declined.status, 0) << declined.err;
  EXPECT_EQ(declined.out, "✓ Invitation declined\n");
  EXPECT_EQ(lastData("project.decline"), json({{"id", id}}));

  // After a decline, joining and declining again both find no pending invitation.
  for (const char* verb : {"join", "decline"}) {
    auto r = run({"project", verb, id}, "", bo);
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_EQ(r.err, "Error: No pending invitation for project " + id + "\n");
  }
  // The declined invitation no longer appears among the owner's pending invites.
  EXPECT_EQ(run({"project", "members", "w"}).out.find("Pending Invites"), std::string::npos);
}

TEST_F(ProjectsTest, MembersShowsPendingInvitesAfterAnEmptyLine) {
  addProject("Work", "w");
  run({"project", "share", "w", "cy@example.com"});
  // The scripted reply has no members and one invite; the Pending Invites section still starts
  // with an empty line, and its date column keeps only the date part of created_at.
  server().scriptReply(
      "project.members", 200,
      R"({"success":true,"data":{"members":[],"invites":[{"email":"cy@example.com",)"
      R"("invited_by":"ana@example.com","created_at":"2025-03-04T10:11:12Z"}]}})");
  const std::string pending =
      "\n"
      "Pending Invites\n"
      "┌────────────────┬─────────────────┬────────────┐\n"
      "│ Email          │ Invited By      │ Date       │\n"
      "├────────────────┼─────────────────┼────────────┤\n"
      "│ cy@example.com │ ana@example.com │ 2025-03-04 │\n"
      "└────────────────┴─────────────────┴────────────┘\n";
  EXPECT_EQ(run({"project", "members", "w"}).out, pending);
  // The scripted reply served only the previous run, so this one sees the real service with both
  // sections.
  auto both = run({"project", "members", "w"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, fmt::format("Members\n"
                                  "┌─────────────────┬───────┬────────────┐\n"
                                  "│ Email           │ Role  │ Joined     │\n"
                                  "├─────────────────┼───────┼────────────┤\n"
                                  "│ ana@example.com │ owner │ {0} │\n"
                                  "└─────────────────┴───────┴────────────┘\n"
                                  "\n"
                                  "Pending Invites\n"
                                  "┌────────────────┬─────────────────┬────────────┐\n"
                                  "│ Email          │ Invited By      │ Date       │\n"
                                  "├────────────────┼─────────────────┼────────────┤\n"
                                  "│ cy@example.com │ ana@example.com │ {0} │\n"
                                  "└────────────────┴─────────────────┴────────────┘\n",
                                  today()));

  // Data that is an array rather than an object prints nothing and still exits 0.
  server().scriptReply("project.members", 200, R"({"success":true,"data":[]})");
  auto nothing = run({"project", "members", "w"});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.out, "");
}

TEST_F(ProjectsTest, OwnerStaysAndOnlyTheOwnerRemoves) {
  std::string id = addProject("Work", "w");
  auto bo = asBo();
  run({"project", "share", "w", "bo"});
  run({"project", "join", id}, "", bo);

  // Confirming does not help: the service refuses the owner leaving.
  auto ownerLeaves = run({"project", "leave", "w"}, "y\n");
  EXPECT_EQ(ownerLeaves.status, 1);
  EXPECT_EQ(ownerLeaves.err,
            "Error: The owner cannot leave their own project; delete it instead\n");

  auto notOwner = run({"project", "remove", id, "ana@example.com"}, "y\n", bo);
  EXPECT_EQ(notOwner.err, "Error: Only the project owner can remove members\n");
  // Each owner-only command is tried by the member; the edit case turns "-f" into "-n Mine" so it
  // has a change to send.
  for (const char* action : {"edit", "rm"}) {
    std::vector<std::string> args = {"project", action, id, "-f"};
    if (std::string(action) == "edit") {
      args.back() = "-n";
      args.push_back("Mine");
    }
    auto r = run(args, "", bo);
    EXPECT_EQ(r.status, 1) << action;
    EXPECT_NE(r.err.find("Error: Only the project owner can "), std::string::npos) << r.err;
  }

  // Clearing the log lets the count below cover only the two declined prompts.
  server().clearRequests();
  auto kept = run({"project", "remove", "w", "bo@example.com"}, "n\n");
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.out, "Remove bo@example.com from project 'w'? [y/N] ");
  // An empty answer declines, like "n".
  auto leaveKept = run({"project", "leave", id}, "\n", bo);
  EXPECT_EQ(leaveKept.out, "Leave project '" + id + "'? [y/N] ");
  EXPECT_EQ(e2e::actionCount(server()), 0u);

  auto removed = run({"project", "remove", "w", "bo@example.com"}, "y\n");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out,
            "Remove bo@example.com from project 'w'? [y/N] ✓ Removed "
            "bo@example.com from project\n");
  EXPECT_EQ(lastData("project.remove"), json({{"id", "w"}, {"email", "bo@example.com"}}));
  // Unlike share, remove sends "bo" as typed with no @ added, and the service finds no member by
  // that value.
  auto again = run({"project", "remove", "w", "bo"}, "y\n");
  EXPECT_EQ(again.err, "Error: bo is not a member of this project\n");
  EXPECT_EQ(lastData("project.remove"), json({{"id", "w"}, {"email", "bo"}})) << "sent as typed";
}

TEST_F(ProjectsTest, UnknownProjectIsRefusedByTheService) {
  // Both refusals come from the service, not from the client.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"project", "members", "nope"}, {"project", "share", "nope", "bo"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Project not found: nope\n");
  }
}

}  // namespace
