#include <gtest/gtest.h>

#include "cli/internal/command/command.h"
#include "cli/internal/command/manpage.h"
#include "tests/unit/command_support.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A small tree shaped like the program's: a group with a child, flags of every kind, a long
// help laid out by hand, and a hidden command.
std::unique_ptr<command::Command> smallTree() {
  auto root = std::make_unique<command::Command>("tool", "Manage things");
  auto& add = root->addCommand("add [title]", "Add a thing");
  add.longHelp = "Adds a thing.\n\n  tool add milk   one thing\n.starts with a dot\nback\\slash";
  add.stringFlag("priority", 'p', "medium", "Priority (high, medium, low)");
  add.boolFlag("urgent", 0, "Mark as urgent");
  add.stringListFlag("tag", 't', "Tags");
  add.run = [](command::Command&, const std::vector<std::string>&) { return std::nullopt; };
  auto& group = root->addCommand("project", "Manage projects");
  group.addCommand("rm [project_id]", "Remove a project").run =
      [](command::Command&, const std::vector<std::string>&) { return std::nullopt; };
  root->addCommand("secret", "Not listed").hidden = true;
  return root;
}

TEST(ManPage, DescribesEveryVisibleCommandWithItsHelpAndFlags) {
  auto root = smallTree();
  const std::string page = command::manPage(
      *root, {"1.2.3", "First paragraph.\nSecond one.", {{"Files", "~/.config/tool.json"}}});
  const std::string expected[] = {
      ".TH \"TOOL\" 1 \"\" \"tool 1.2.3\" \"User Commands\"\n",
      ".SH NAME\ntool \\- Manage things\n",
      ".SH DESCRIPTION\n.PP\nFirst paragraph.\n.PP\nSecond one.\n",
      ".SS \"tool add [title]\"\nAdd a thing\n",
      // The long help keeps its lines; none of them reads as a roff request.
      ".nf\nAdds a thing.\n\n  tool add milk   one thing\n\\&.starts with a "
      "dot\nback\\eslash\n.fi\n",
      ".TP\n\\fB\\-p\\fR, \\fB\\-\\-priority\\fR \\fIstring\\fR\nPriority (high, medium, low) "
      "(default \"medium\")\n",
      ".TP\n\\fB\\-\\-urgent\\fR\nMark as urgent\n",
      ".TP\n\\fB\\-t\\fR, \\fB\\-\\-tag\\fR \\fIstrings\\fR\nTags\n",
      ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for add\n",
      ".SS \"tool project\"\nManage projects\n",
      ".SS \"tool project rm [project_id]\"\nRemove a project\n",
      ".SH FILES\n.nf\n~/.config/tool.json\n.fi\n",
  };
  for (const auto& part : expected) {
    EXPECT_TRUE(contains(page, part)) << part << "\n---\n" << page;
  }
  EXPECT_FALSE(contains(page, "secret")) << page;
  // Each command before its children, and the extra sections last.
  EXPECT_LT(page.find("\"tool project\""), page.find("\"tool project rm"));
  EXPECT_LT(page.find(".SH COMMANDS"), page.find(".SH FILES"));
}

// The page and the completions come from the tree: a command added to it shows up in the
// page, and the completion scripts (which ask the program at each Tab) are offered it.
TEST(ManPage, ACommandAddedToTheTreeShowsUpInThePageAndInCompletion) {
  auto root = smallTree();
  const command::ManPageInfo info{"1.0", "About.", {}};
  const std::string before = command::manPage(*root, info);
  EXPECT_FALSE(contains(before, "archive"));
  EXPECT_FALSE(contains(runCommand(*root, {"__complete", ""}).out, "archive"));

  root->addCommand("archive [id]", "Archive a thing").stringFlag("reason", 0, "", "Why");
  const std::string after = command::manPage(*root, info);
  EXPECT_TRUE(contains(after, ".SS \"tool archive [id]\"\nArchive a thing\n")) << after;
  EXPECT_TRUE(contains(after, "\\fB\\-\\-reason\\fR \\fIstring\\fR\nWhy\n")) << after;
  EXPECT_TRUE(contains(runCommand(*root, {"__complete", ""}).out, "archive\tArchive a thing\n"));
  EXPECT_TRUE(contains(runCommand(*root, {"__complete", "archive", "--"}).out, "--reason\tWhy\n"));
  EXPECT_TRUE(contains(*command::completionScript(*root, "bash"), "tool __complete "));
}

}  // namespace
