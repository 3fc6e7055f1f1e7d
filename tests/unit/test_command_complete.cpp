/*
 * Drives the hidden __complete command through runCommand and checks its output: one candidate per
 * line, as a value or as value\tdescription, then a ":" line with the directive number. Tree
 * provides every candidate source: subcommands, flags, a flag completion function, an argument
 * completion function and fixed valid args. Its functions log each call to asked, so a test can
 * see which source answered and with what arguments and word.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"
#include "command_support.h"

namespace {

using command::Command;
using command::Completion;
using Args = std::vector<std::string>;

// A tree with every source of candidates; functions write down what they were asked.
struct Tree {
  Tree() {
    const command::RunFunc ok = [](Command&, const Args&) { return std::nullopt; };
    root.run = ok;
    // The root's persistent pre-run also fires for __complete itself, which is why each run's
    // first entry is "pre:__complete".
    root.persistentPreRun = [this](Command& c, const Args&) { asked.push_back("pre:" + c.name()); };
    auto& show = root.addCommand("show [id]", "Show a thing");
    show.run = ok;
    show.boolFlag("all", 'a', "Show everything");
    show.stringFlag("project", 'p', "", "Filter by project");
    show.stringFlag("due", 0, "", "");
    show.stringListFlag("tag", 't', "Tags");
    show.flagCompletion("project", [this](Command& c, const Args& args, const std::string& word) {
      asked.push_back(c.name() + " --project " + joined(args) + " " + word);
      // These values are printed as returned, without filtering by the word being completed.
      return Completion{{"work\tWork things", "home\tHome things"}};
    });
    show.completeArgs = [this](Command&, const Args& args, const std::string& word) {
      asked.push_back("show " + joined(args) + " " + word);
      // This result also comes back whatever the word is, as the "show 12 x" case shows.
      return Completion{{"12\tBuy milk [pending]"}, command::DirectiveNoFileComp};
    };
    auto& completion = root.addCommand("completion [bash|zsh|fish]", "Generate scripts");
    completion.run = ok;
    completion.validArgs = {"bash", "zsh", "fish"};
    root.addCommand("attach <id> [file]", "Attach a file").run = ok;
    auto& project = root.addCommand("project", "Manage projects");
    project.addCommand("add [name]", "Add a project").run = ok;
    project.addCommand("list", "List projects").run = ok;
    // Hidden, so it is never offered as a name, even for the prefix "adm".
    root.addCommand("admin", "Admin commands").hidden = true;
  }

  Command root{"prog", "A program"};
  Args asked;
};

TEST(CommandComplete, ProtocolOutput) {
  // Command names are sorted, filtered by prefix and include the automatic help. ":0" appears only
  // where no source exists (the --due value, attach's argument), and ":4" ends every other case.
  // Flags already given are left out except the repeatable --tag, and -ap takes h as -p's value.
  // After "--" words are arguments, and validArgs keep their declared order and stop after one
  // argument.
  const std::pair<Args, std::string> cases[] = {
      {{""},
       "attach\tAttach a file\ncompletion\tGenerate scripts\nhelp\tHelp about any command\n"
       "project\tManage projects\nshow\tShow a thing\n:4\n"},
      {{"pro"}, "project\tManage projects\n:4\n"},
      {{"adm"}, ":4\n"},
      {{"project", ""}, "add\tAdd a project\nlist\tList projects\n:4\n"},
      {{"project", "l"}, "list\tList projects\n:4\n"},
      {{"lsit", ""}, ":4\n"},
      {{"project", "nope", ""}, ":4\n"},
      {{"help", "pro"}, "project\tManage projects\n:4\n"},
      {{"help", "project", ""}, "add\tAdd a project\nlist\tList projects\n:4\n"},
      {{"show", ""}, "12\tBuy milk [pending]\n:4\n"},
      {{"show", "12", "x"}, "12\tBuy milk [pending]\n:4\n"},
      {{"show", "--"},
       "--all\tShow everything\n--due\n--help\thelp for show\n--project\tFilter by project\n"
       "--tag\tTags\n:4\n"},
      {{"show", "-"},
       "--all\tShow everything\n-a\tShow everything\n--due\n--help\thelp for show\n"
       "-h\thelp for show\n--project\tFilter by project\n-p\tFilter by project\n--tag\tTags\n"
       "-t\tTags\n:4\n"},
      {{"show", "--p"}, "--project\tFilter by project\n:4\n"},
      {{"show", "-a", "-t", "x", "--"},
       "--due\n--help\thelp for show\n--project\tFilter by project\n--tag\tTags\n:4\n"},
      {{"show", "--project", ""}, "work\tWork things\nhome\tHome things\n:4\n"},
      {{"show", "1", "-ap", "h"}, "work\tWork things\nhome\tHome things\n:4\n"},
      {{"show", "--project=h"}, "--project=work\tWork things\n--project=home\tHome things\n:4\n"},
      {{"show", "--due", ""}, ":0\n"},
      {{"show", "--all=", ""}, ":4\n"},
      {{"show", "--", "-"}, "12\tBuy milk [pending]\n:4\n"},
      {{"show", "--bogus", ""}, ":4\n"},
      {{"completion", ""}, "bash\nzsh\nfish\n:4\n"},
      {{"completion", "b"}, "bash\n:4\n"},
      {{"completion", "bash", ""}, ":4\n"},
      {{"attach", "12", ""}, ":0\n"},
  };
  for (const auto& [words, want] : cases) {
    // A fresh tree per case, so asked holds only this run's calls.
    Tree tree;
    Args argv{"__complete"};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto run = runCommand(tree.root, argv);
    const std::string label = ::testing::PrintToString(words);
    EXPECT_EQ(run.status, 0) << label;
    EXPECT_EQ(run.out, want) << label;
    EXPECT_EQ(run.err, "") << label;
    ASSERT_FALSE(tree.asked.empty()) << label;
    EXPECT_EQ(tree.asked.front(), "pre:__complete") << label;
  }
}

TEST(CommandComplete, FunctionsGetTheTypedArgumentsAndWord) {
  Tree tree;
  // The flag function gets the positional arguments without the flags (just 12) and the word after
  // --project; in the second run --all is a bool, so 7 is the argument being completed.
  runCommand(tree.root, {"__complete", "show", "-a", "12", "--project", "h"});
  runCommand(tree.root, {"__complete", "show", "12", "--all", "7"});
  EXPECT_EQ(tree.asked,
            (Args{"pre:__complete", "show --project [12] h", "pre:__complete", "show [12] 7"}));
}

}  // namespace
