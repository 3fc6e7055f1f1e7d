// What each completion function asks the service and offers, through the fake service.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/cmd/cmd.h"
#include "tests/support/fakeservice.h"

namespace {

using nlohmann::json;
using Texts = std::vector<std::string>;
using testsupport::FakeWorld;

// One task in each of three statuses, so each filter below keeps a different set.
const json kTasks = json::array({
    {{"id", "t1"}, {"title", "Buy milk"}, {"status", "pending"}},
    {{"id", "t2"}, {"title", "Ship"}, {"status", "in_progress"}},
    {{"id", "t3"}, {"title", "Call"}, {"status", "on_hold"}},
});

// Runs the function on the typed arguments; checks it never offers file names.
Texts offered(const command::CompleteFunc& complete, const Texts& args = {}) {
  // A throwaway command and an empty word being completed; only the typed arguments vary.
  command::Command c("x", "");
  command::Completion got = complete(c, args, "");
  // Every function must tell the shell not to fall back to file names, even when it offers
  // nothing.
  EXPECT_EQ(got.directive, command::DirectiveNoFileComp);
  return got.candidates;
}

TEST(CompletionCandidates, TaskIDsByStatus) {
  struct Case {
    // Builds a completion function from the dependencies.
    command::CompleteFunc (*make)(const cmd::Deps&);
    Texts want;
  };
  const std::vector<Case> cases = {
      {cmd::completeTaskIDs,
       {"t1\tBuy milk [pending]", "t2\tShip [in_progress]", "t3\tCall [on_hold]"}},
      {cmd::completePendingTaskIDs, {"t1\tBuy milk [pending]"}},
      {cmd::completeActiveTaskIDs, {"t2\tShip [in_progress]", "t3\tCall [on_hold]"}},
  };
  // A fresh world per case so the call count is this function's alone. All three send the same
  // request without done tasks and filter the reply: pending keeps t1, active keeps in_progress
  // and on_hold.
  for (const auto& c : cases) {
    FakeWorld world;
    world.service->reply("task.list", kTasks);
    EXPECT_EQ(offered(c.make(world.deps)), c.want);
    const auto sent = world.calls("task.list");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, json({{"include_done", false}}));
  }
}

TEST(CompletionCandidates, ProjectsInvitationsAndMembers) {
  FakeWorld world;
  world.service->reply("project.list",
                       json::array({{{"id", "p1"}, {"alias", "h"}, {"name", "Home"}},
                                    {{"id", "p2"}, {"name", "Work"}}}));
  world.service->reply("project.invites",
                       json::array({{{"project_id", "p3"}, {"project_name", "Trip"}}}));
  world.service->reply("project.members",
                       {{"members", {{{"email", "ana@example.com"}, {"role", "owner"}}}}});
  // A project's alias is offered in place of its id when it has one: p1 shows as h, p2 by its id.
  EXPECT_EQ(offered(cmd::completeProjectAliases(world.deps)), (Texts{"h\tHome", "p2\tWork"}));
  EXPECT_EQ(offered(cmd::completeProjectInvites(world.deps)), (Texts{"p3\tTrip"}));
  // With no project typed, members offers nothing and sends nothing; with p1 it asks for that
  // project's members.
  EXPECT_TRUE(offered(cmd::completeProjectMembers(world.deps)).empty());
  EXPECT_TRUE(world.calls("project.members").empty());
  EXPECT_EQ(offered(cmd::completeProjectMembers(world.deps), {"p1"}),
            (Texts{"ana@example.com\towner"}));
  EXPECT_EQ(world.calls("project.members")[0].data, json({{"id", "p1"}}));
}

TEST(CompletionCandidates, AssigneesOfferNoneAliasesAndTheTaskProjectsMembers) {
  FakeWorld world;
  world.cfg.Aliases["bob"] = "robert@example.com";
  world.service->reply("task.get", {{"id", "t1"}, {"project", "p1"}});
  world.service->reply("project.members",
                       {{"members",
                         {{{"handle", "tovi"}, {"email", "tovi@example.com"}, {"role", "member"}},
                          {{"email", "ann@example.com"}, {"role", "owner"}}}}});
  // Order: none to unassign, then aliases, then each member by handle when it has one and then by
  // email; ann has no handle, so only her email appears.
  EXPECT_EQ(offered(cmd::completeAssigneeEmail(world.deps), {"t1"}),
            (Texts{"none\tunassign", "bob\t→ robert@example.com",
                   "tovi\t@tovi (tovi@example.com) [member]", "tovi@example.com\tmember",
                   "ann@example.com\towner"}));
  // The typed task is looked up, and its project decides whose members are asked for.
  EXPECT_EQ(world.calls("task.get")[0].data, json({{"id", "t1"}}));
  EXPECT_EQ(world.calls("project.members")[0].data, json({{"id", "p1"}}));

  // Without a task, or for a task outside any project, only the local names.
  FakeWorld alone;
  alone.cfg.Aliases["bob"] = "robert@example.com";
  alone.service->reply("task.get", {{"id", "t2"}});
  EXPECT_EQ(offered(cmd::completeAssigneeEmail(alone.deps)),
            (Texts{"none\tunassign", "bob\t→ robert@example.com"}));
  // A task without a project leads to no members request.
  EXPECT_EQ(offered(cmd::completeAssigneeEmail(alone.deps), {"t2"}),
            (Texts{"none\tunassign", "bob\t→ robert@example.com"}));
  EXPECT_TRUE(alone.calls("project.members").empty());
  // Alias names are offered with the plain email, without the arrow the assignee list uses.
  EXPECT_EQ(offered(cmd::completeAliasNames(alone.deps)), (Texts{"bob\trobert@example.com"}));
}

// Text other people wrote (a collaborator's handle and email, a project's name) cannot move
// the tab that ends a value, nor start a line of its own.
TEST(CompletionCandidates, EachFieldStaysOnItsSideOfTheOneTab) {
  FakeWorld world;
  world.service->reply("task.get", {{"id", "t1"}, {"project", "p1"}});
  world.service->reply(
      "project.members",
      {{"members",
        {{{"handle", "tovi\nt9"}, {"email", "a\tb@example.com"}, {"role", "own\ter"}}}}});
  world.service->reply("project.list", json::array({{{"id", "p\t1"}, {"name", "Home\nx\ty"}}}));
  // Each tab and newline inside a value becomes its visible control picture (U+2409, U+240A), so
  // the one real tab still separates value from description.
  EXPECT_EQ(
      offered(cmd::completeAssigneeEmail(world.deps), {"t1"}),
      (Texts{"none\tunassign", "tovi\u240at9\t@tovi\u240at9 (a\u2409b@example.com) [own\u2409er]",
             "a\u2409b@example.com\town\u2409er"}));
  EXPECT_EQ(offered(cmd::completeProjectAliases(world.deps)),
            (Texts{"p\u24091\tHome\u240ax\u2409y"}));
}

TEST(CompletionCandidates, FailuresOfferNothingAndPrintNothing) {
  FakeWorld world;
  // Service failures give an empty list and write nothing to either stream.
  world.service->fail("task.list", "Not logged in");
  world.service->fail("project.list", "Server error. Try again later.");
  EXPECT_TRUE(offered(cmd::completeTaskIDs(world.deps)).empty());
  EXPECT_TRUE(offered(cmd::completeProjectAliases(world.deps)).empty());
  world.cfg.APIKey.clear();  // signed out: nothing is even sent
  world.service->clear();
  // With no API key the invites function sends no request at all.
  EXPECT_TRUE(offered(cmd::completeProjectInvites(world.deps)).empty());
  EXPECT_TRUE(world.service->calls().empty());
  EXPECT_TRUE(world.out.str().empty());
  EXPECT_TRUE(world.err.str().empty());
}

TEST(CompletionCandidates, PrioritiesAndPositions) {
  EXPECT_EQ(offered(cmd::completePriority()), (Texts{"high", "medium", "low"}));
  FakeWorld world;
  world.service->reply("task.list", kTasks);
  // Picks the function by how many arguments are already typed: none gives pending task ids, one
  // gives priorities, and past the end of the list nothing is offered.
  auto byPosition =
      cmd::completeByPosition({cmd::completePendingTaskIDs(world.deps), cmd::completePriority()});
  EXPECT_EQ(offered(byPosition), (Texts{"t1\tBuy milk [pending]"}));
  EXPECT_EQ(offered(byPosition, {"t1"}), (Texts{"high", "medium", "low"}));
  EXPECT_TRUE(offered(byPosition, {"t1", "high"}).empty());
}

}  // namespace
