/*
 * Builds a small command tree and checks the exact help text printed for the root, for a leaf with
 * flags of each kind and for a group, including the usage block a command gives on its own. Each
 * test builds a fresh Tree, so nothing from one run is seen by the next.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"
#include "command_support.h"

namespace {

using command::Command;

struct Tree {
  Tree() {
    // A handler returning no error; the root and leaves have one and the project group does not,
    // so the root's usage shows both a flags line and a command line while the group's shows only
    // the command line.
    root.run = [](Command&, const std::vector<std::string>&) { return std::nullopt; };
    auto& show = root.addCommand("show [task_id]", "Show a thing");
    show.longHelp = "Show one thing in detail.\n\n  prog show 12   Show thing 12\n";
    show.run = root.run;
    show.stringFlag("project", 'p', "", "Filter by project");
    // Having no shorthand, this flag is indented past the others; only a non-empty default is
    // printed, so project shows none.
    show.stringFlag("priority", 0, "medium", "Priority");
    show.boolFlag("all", 'a', "Show everything");
    show.stringListFlag("tag", 't', "Tags");
    auto& group = root.addCommand("project", "Manage projects");
    group.addCommand("add [name]", "Add a project").run = root.run;
    group.addCommand("members [project]", "List project members").run = root.run;
    // Hidden, so it appears in no listing.
    root.addCommand("secret", "Hidden").hidden = true;
  }
  Command root{"prog", "A program"};
};

TEST(CommandHelp, RootLayout) {
  Tree tree;
  EXPECT_EQ(runCommand(tree.root, {"--help"}).out,
            "A program\n"
            "\n"
            "Usage:\n"
            "  prog [flags]\n"
            "  prog [command]\n"
            "\n"
            "Available Commands:\n"
            "  help     Help about any command\n"
            "  project  Manage projects\n"
            "  show     Show a thing\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for prog\n"
            "\n"
            "Use \"prog [command] --help\" for more information about a command.\n");
}

TEST(CommandHelp, LeafLayoutWithFlags) {
  Tree tree;
  EXPECT_EQ(runCommand(tree.root, {"show", "-h"}).out,
            "Show one thing in detail.\n"
            "\n"
            "  prog show 12   Show thing 12\n"
            "\n"
            "Usage:\n"
            "  prog show [task_id] [flags]\n"
            "\n"
            "Flags:\n"
            "  -a, --all               Show everything\n"
            "  -h, --help              help for show\n"
            "      --priority string   Priority (default \"medium\")\n"
            "  -p, --project string    Filter by project\n"
            "  -t, --tag strings       Tags\n");
}

TEST(CommandHelp, GroupLayout) {
  Tree tree;
  // Running the group with no subcommand prints its help on stdout.
  const auto run = runCommand(tree.root, {"project"});
  EXPECT_EQ(run.out,
            "Manage projects\n"
            "\n"
            "Usage:\n"
            "  prog project [command]\n"
            "\n"
            "Available Commands:\n"
            "  add      Add a project\n"
            "  members  List project members\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for project\n"
            "\n"
            "Use \"prog project [command] --help\" for more information about a command.\n");
  // usageText is the tail of the help without the description, the same block parse errors print
  // after their message.
  EXPECT_EQ(tree.root.findChild("project")->findChild("members")->usageText(),
            "Usage:\n"
            "  prog project members [project] [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for members\n");
}

}  // namespace
