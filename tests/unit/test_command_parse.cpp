/*
 * Checks how command-line words become positional arguments and flag values: a table of accepted
 * forms with the handler's record of what it got, a table of rejected forms with their exact error
 * text, and whether each flag counts as given. AddTree gives `prog add` one flag of every kind and
 * a handler that writes its record into seen; each case builds a new AddTree so no value carries
 * over.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"
#include "command_support.h"

namespace {

// `prog add` with one flag of each kind; its handler writes down what it was given as
// "<args> p=<project> pri=<priority> [all] [mine] t=<tags>".
struct AddTree {
  AddTree() {
    auto& add = root.addCommand("add [title]", "Add a thing");
    add.stringFlag("project", 'p', "", "Project");
    add.stringFlag("priority", 0, "medium", "Priority");
    add.boolFlag("all", 'a', "Everything");
    add.boolFlag("mine", 'm', "Only mine");
    add.stringListFlag("tag", 't', "Tags");
    // The handler captures this, so an AddTree must stay where it was built; a copy would still
    // write into the original's seen.
    add.run = [this](command::Command& c, const std::vector<std::string>& args) {
      seen = joined(args) + " p=" + c.getString("project") + " pri=" + c.getString("priority") +
             (c.getBool("all") ? " all" : "") + (c.getBool("mine") ? " mine" : "") +
             " t=" + joined(c.getStringList("tag"));
      return std::nullopt;
    };
  }

  command::Command root{"prog", "A program"};
  std::string seen;
};

TEST(CommandParse, FlagForms) {
  // A flag taking a value takes the next word even if it starts with a dash (-p -a); bundled
  // shorthands stop at the first that takes a value, which takes the rest (-ampwork); a bool flag
  // never takes the next word, so in --all false the false is positional; the last value wins; a
  // flag before the subcommand still applies; the first -- ends flags and later ones are plain
  // words; tags are split as quoted comma-separated values, so "x,y",z gives x,y and z.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"add", "x"}, "[x] p= pri=medium t=[]"},
      {{"add", "--project", "work", "x"}, "[x] p=work pri=medium t=[]"},
      {{"add", "--project=work", "x"}, "[x] p=work pri=medium t=[]"},
      {{"add", "--project=", "x"}, "[x] p= pri=medium t=[]"},
      {{"add", "--project=a=b"}, "[] p=a=b pri=medium t=[]"},
      {{"add", "-p", "work", "x"}, "[x] p=work pri=medium t=[]"},
      {{"add", "-pwork", "x"}, "[x] p=work pri=medium t=[]"},
      {{"add", "-p=work", "x"}, "[x] p=work pri=medium t=[]"},
      {{"add", "-p", "-a", "x"}, "[x] p=-a pri=medium t=[]"},
      {{"add", "--priority", "high"}, "[] p= pri=high t=[]"},
      {{"add", "-am"}, "[] p= pri=medium all mine t=[]"},
      {{"add", "-ampwork"}, "[] p=work pri=medium all mine t=[]"},
      {{"add", "-amp", "work"}, "[] p=work pri=medium all mine t=[]"},
      {{"add", "--all"}, "[] p= pri=medium all t=[]"},
      {{"add", "--all=true"}, "[] p= pri=medium all t=[]"},
      {{"add", "--all=false"}, "[] p= pri=medium t=[]"},
      {{"add", "-a=false"}, "[] p= pri=medium t=[]"},
      {{"add", "--all=1", "--mine=T"}, "[] p= pri=medium all mine t=[]"},
      {{"add", "--all=TRUE", "--mine=True"}, "[] p= pri=medium all mine t=[]"},
      {{"add", "--all=t", "--all=0"}, "[] p= pri=medium t=[]"},
      {{"add", "--all", "--all=F"}, "[] p= pri=medium t=[]"},
      {{"add", "--all", "false"}, "[false] p= pri=medium all t=[]"},
      {{"add", "x", "--all", "y", "-p", "w", "z"}, "[x|y|z] p=w pri=medium all t=[]"},
      {{"-a", "add"}, "[] p= pri=medium all t=[]"},
      {{"add", "--", "-a", "--project=w"}, "[-a|--project=w] p= pri=medium t=[]"},
      {{"add", "-a", "--", "--", "x"}, "[--|x] p= pri=medium all t=[]"},
      {{"add", "-"}, "[-] p= pri=medium t=[]"},
      {{"add", "--tag", "a,b", "-t", "c", "--tag=d"}, "[] p= pri=medium t=[a|b|c|d]"},
      {{"add", "-t", "\"x,y\",z"}, "[] p= pri=medium t=[x,y|z]"},
      {{"add", "-tb,a"}, "[] p= pri=medium t=[b|a]"},
      {{"add", "-t", ""}, "[] p= pri=medium t=[]"},
  };
  for (const auto& [argv, want] : cases) {
    AddTree tree;
    const auto run = runCommand(tree.root, argv);
    const std::string label = ::testing::PrintToString(argv);
    EXPECT_EQ(run.status, 0) << label << "\n" << run.err;
    EXPECT_EQ(tree.seen, want) << label;
  }
}

TEST(CommandParse, ErrorsPrintMessageAndUsage) {
  // In a bundle the error names the bad letter and what follows it: -axm reports -xm, and -ap
  // reports -p because p is left without a value.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"add", "--bogus"}, "unknown flag: --bogus"},
      {{"add", "--bogus=1"}, "unknown flag: --bogus"},
      {{"add", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"add", "-axm"}, "unknown shorthand flag: 'x' in -xm"},
      {{"add", "--project"}, "flag needs an argument: --project"},
      {{"add", "-p"}, "flag needs an argument: 'p' in -p"},
      {{"add", "-ap"}, "flag needs an argument: 'p' in -p"},
      {{"add", "--all=x"}, "invalid argument \"x\" for \"-a, --all\" flag: not a boolean"},
      {{"add", "-a=yes"}, "invalid argument \"yes\" for \"-a, --all\" flag: not a boolean"},
      {{"add", "-t", "\"a,b"},
       "invalid argument \"\\\"a,b\" for \"-t, --tag\" flag: not valid comma-separated values"},
      {{"add", "---x"}, "bad flag syntax: ---x"},
  };
  for (const auto& [argv, message] : cases) {
    AddTree tree;
    const auto run = runCommand(tree.root, argv);
    const std::string label = ::testing::PrintToString(argv);
    // Every rejection gives status 1, nothing on stdout, and on stderr the message followed by
    // add's usage block.
    EXPECT_EQ(run.status, 1) << label;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(run.err, "Error: " + message + "\n" + tree.root.findChild("add")->usageText())
        << label;
  }
}

TEST(CommandParse, ChangedTellsGivenFromDefault) {
  AddTree tree;
  std::vector<bool> changed;
  tree.root.findChild("add")->run = [&](command::Command& c, const std::vector<std::string>&) {
    for (const char* name : {"project", "priority", "all", "mine", "tag"}) {
      changed.push_back(c.changed(name));
    }
    return std::nullopt;
  };
  // project is given empty, priority its own default and all false; each still counts as changed,
  // while mine and tag, never mentioned, do not.
  ASSERT_EQ(
      runCommand(tree.root, {"add", "--project=", "--priority", "medium", "--all=false"}).status,
      0);
  EXPECT_EQ(changed, (std::vector<bool>{true, true, true, false, false}));
}

}  // namespace
