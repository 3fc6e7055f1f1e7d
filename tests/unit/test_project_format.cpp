/*
 * Checks the exact text the project commands print for JSON server replies: the share recipient as
 * sent, one-line confirmations, and box-drawn tables of projects, members, invites and
 * invitations. Table formatters take the reply and a terminal width of 80, and each test pins
 * whole strings, including blank cells, "-" placeholders and the "nothing found" lines chosen for
 * empty or ill-shaped replies. Colour is a process-wide switch, so the fixture turns it off around
 * every test to keep the plain expectations valid. Only the role-colouring test turns it on, and
 * it searches for rendered pieces instead of comparing the whole table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/internal/cmd/project/format.h"
#include "cli/internal/ui/styles.h"

namespace {

using nlohmann::json;

class ProjectFormat : public testing::Test {
 protected:
  // ui::setColorEnabled changes state shared by every test in the binary. Resetting it in TearDown
  // as well keeps the colour test from leaking escapes into later suites.
  void SetUp() override { ui::setColorEnabled(false); }
  void TearDown() override { ui::setColorEnabled(false); }
};

// A bare name gains a leading '@' and an '@'-prefixed name is kept. Anything with '@' further in,
// even at the very end, is sent as typed.
TEST_F(ProjectFormat, ShareRecipient) {
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"bo", "@bo"},
      {"@bo", "@bo"},
      {"bo@example.com", "bo@example.com"},
      {"bo@", "bo@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::project::shareRecipient(c.typed), c.sent) << c.typed;
  }
}

// A created project shows its alias when that is non-empty, otherwise its id. A reply that is not
// an object leaves both the name and the parentheses empty. An updated project shows the id even
// though an alias is present.
TEST_F(ProjectFormat, CreatedProjectNamesAliasOrId) {
  EXPECT_EQ(
      cmd::project::formatCreatedProject(json{{"id", "p1"}, {"name", "Work"}, {"alias", "w"}}),
      "Created project: Work (w)\n");
  EXPECT_EQ(cmd::project::formatCreatedProject(json{{"id", "p1"}, {"name", "Work"}, {"alias", ""}}),
            "Created project: Work (p1)\n");
  EXPECT_EQ(cmd::project::formatCreatedProject(json::array()), "Created project:  ()\n");
  EXPECT_EQ(
      cmd::project::formatUpdatedProject(json{{"id", "p1"}, {"name", "Home"}, {"alias", "h"}}),
      "Updated project: Home (p1)\n");
}

TEST_F(ProjectFormat, ProjectListTableOrNothingFound) {
  // The plain string in the middle is not a project and is skipped. The second project has no
  // alias, so its cell shows "-". Each column is as wide as its widest cell or header, so Role
  // takes the six letters of "member".
  json reply =
      json::array({json{{"id", "p1"}, {"name", "Work"}, {"alias", "w"}, {"role", "owner"}},
                   "not a project", json{{"id", "p2"}, {"name", "Team"}, {"role", "member"}}});
  EXPECT_EQ(cmd::project::formatProjectList(reply, 80),
            "┌────┬──────┬───────┬────────┐\n"
            "│ ID │ Name │ Alias │ Role   │\n"
            "├────┼──────┼───────┼────────┤\n"
            "│ p1 │ Work │ w     │ owner  │\n"
            "│ p2 │ Team │ -     │ member │\n"
            "└────┴──────┴───────┴────────┘\n");
  // An empty array, an object and a bare string all count as having no projects.
  for (const json& empty : {json::array(), json::object(), json("x")}) {
    EXPECT_EQ(cmd::project::formatProjectList(empty, 80), "No projects found.\n") << empty;
  }
}

// Owner is drawn with InfoStyle; other roles and the missing-alias dash are drawn with DimStyle.
// Searching for the rendered pieces keeps this test independent of the table layout.
TEST_F(ProjectFormat, OwnerRoleColouredOtherRolesDim) {
  ui::setColorEnabled(true);
  json reply = json::array({json{{"id", "p1"}, {"name", "A"}, {"role", "owner"}},
                            json{{"id", "p2"}, {"name", "B"}, {"role", "member"}}});
  std::string table = cmd::project::formatProjectList(reply, 80);
  EXPECT_NE(table.find(ui::InfoStyle.render("owner")), std::string::npos) << table;
  EXPECT_NE(table.find(ui::DimStyle.render("member")), std::string::npos) << table;
  EXPECT_NE(table.find(ui::DimStyle.render("-")), std::string::npos) << table;
}

// The address comes from the reply's email field when present and falls back to the recipient
// argument otherwise.
TEST_F(ProjectFormat, SharedAndJoinedLines) {
  EXPECT_EQ(cmd::project::formatShared(json{{"email", "bo@example.com"}, {"project_name", "Work"}},
                                       "@bo"),
            "✓ Invitation sent to bo@example.com for project Work\n");
  EXPECT_EQ(cmd::project::formatShared(json{{"project_name", "Work"}}, "@bo"),
            "✓ Invitation sent to @bo for project Work\n");
  EXPECT_EQ(cmd::project::formatJoined(json{{"project_name", "Work"}}), "✓ Joined project Work\n");
  EXPECT_EQ(cmd::project::checkLine("Invitation declined"), "✓ Invitation declined\n");
}

// The first member's joined_at is cut to its date part, and the second member has no joined_at, so
// that cell stays blank. The invite's created_at is shorter than a date and is shown whole.
TEST_F(ProjectFormat, MembersAndPendingInvites) {
  json members = json::array(
      {json{{"email", "ana@example.com"}, {"role", "owner"}, {"joined_at", "2025-03-04T10:11:12Z"}},
       json{{"email", "bo@example.com"}, {"role", "member"}}});
  json invites = json::array({json{
      {"email", "cy@example.com"}, {"invited_by", "ana@example.com"}, {"created_at", "2025"}}});
  const std::string memberTable =
      "Members\n"
      "┌─────────────────┬────────┬────────────┐\n"
      "│ Email           │ Role   │ Joined     │\n"
      "├─────────────────┼────────┼────────────┤\n"
      "│ ana@example.com │ owner  │ 2025-03-04 │\n"
      "│ bo@example.com  │ member │            │\n"
      "└─────────────────┴────────┴────────────┘\n";
  // The leading newline separates the invites section from the members table when both are
  // printed.
  const std::string inviteTable =
      "\n"
      "Pending Invites\n"
      "┌────────────────┬─────────────────┬──────┐\n"
      "│ Email          │ Invited By      │ Date │\n"
      "├────────────────┼─────────────────┼──────┤\n"
      "│ cy@example.com │ ana@example.com │ 2025 │\n"
      "└────────────────┴─────────────────┴──────┘\n";
  // An empty invites array adds nothing after the members.
  EXPECT_EQ(cmd::project::formatMembers(json{{"members", members}, {"invites", json::array()}}, 80),
            memberTable);
  EXPECT_EQ(cmd::project::formatMembers(json{{"members", members}, {"invites", invites}}, 80),
            memberTable + inviteTable);
  // A members value that is not an array drops the members section and leaves only the invites.
  EXPECT_EQ(cmd::project::formatMembers(json{{"members", "none"}, {"invites", invites}}, 80),
            inviteTable);
  // With no members and no invites, or with no object at all, the result is the empty string
  // rather than a heading.
  EXPECT_EQ(cmd::project::formatMembers(json{{"members", json::array()}}, 80), "");
  EXPECT_EQ(cmd::project::formatMembers(json::array(), 80), "");
}

// The table is followed by a blank line and a hint naming the join and decline commands with the
// id column's value. A reply that is not an array of invitations prints the no-pending line.
TEST_F(ProjectFormat, InvitationsWithHintOrNone) {
  json reply = json::array({json{{"project_name", "Work"},
                                 {"project_id", "p1"},
                                 {"invited_by", "ana@example.com"},
                                 {"created_at", "2025-03-04T10:11:12Z"}}});
  EXPECT_EQ(cmd::project::formatInvitations(reply, 80),
            "Pending Invitations\n"
            "┌─────────┬────┬─────────────────┬────────────┐\n"
            "│ Project │ ID │ Invited By      │ Date       │\n"
            "├─────────┼────┼─────────────────┼────────────┤\n"
            "│ Work    │ p1 │ ana@example.com │ 2025-03-04 │\n"
            "└─────────┴────┴─────────────────┴────────────┘\n"
            "\n"
            "Accept: task project join <id>  |  Decline: task project decline <id>\n");
  EXPECT_EQ(cmd::project::formatInvitations(json::object(), 80), "No pending invitations.\n");
}

}  // namespace
