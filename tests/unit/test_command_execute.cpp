/*
 * Runs a small command tree through runCommand and checks what each argv does: which hooks and
 * handlers run in what order, the exit status, and the exact stdout and stderr. Tree's record and
 * hook build functions that append "what:name" entries to ran, so each test compares ran with the
 * calls it expects. at walks to a subcommand by name to get its expected helpText or usageText.
 * The cases cover argument rules, handler errors, Exit, unknown commands with suggestions, and the
 * help flag and help command.
 */
#include <gtest/gtest.h>

#include "cli/internal/command/command.h"
#include "command_support.h"

namespace {

using command::Command;
using Args = std::vector<std::string>;

// A small tree whose hooks and handlers write down what ran.
struct Tree {
  Tree() {
    root.run = record("run");
    root.persistentPreRun = hook("pre");
    root.persistentPostRun = hook("post");
    root.addCommand("list", "List things").run = record("run");
    auto& show = root.addCommand("show [id]", "Show a thing");
    show.args = command::exactArgs(1);
    show.run = record("run");
    auto& project = root.addCommand("project", "Manage projects");
    project.addCommand("add [name]", "Add a project").run = record("run");
    project.addCommand("list", "List projects").run = record("run");
    auto& admin = root.addCommand("admin", "Admin commands");
    admin.hidden = true;
    admin.addCommand("stats", "Numbers").run = record("run");
    root.addCommand("fail", "Fail on purpose").run = [this](Command& c, const Args&) {
      ran.push_back("run:" + c.name());
      return std::optional<std::string>("it broke");
    };
    root.addCommand("quit", "Quit early").run = [this](Command& c,
                                                       const Args&) -> std::optional<std::string> {
      ran.push_back("run:" + c.name());
      throw command::Exit{3};
    };
  }

  // The entry names the command that ran followed by its arguments, e.g. "run:add x" for "project
  // add x".
  command::RunFunc record(const std::string& what) {
    return [this, what](Command& c, const Args& args) {
      std::string entry = what + ":" + c.name();
      for (const auto& arg : args) {
        entry += " " + arg;
      }
      ran.push_back(entry);
      return std::nullopt;
    };
  }
  // Logs the command the hook ran for, which is the executed command rather than the one the hook
  // is set on.
  command::HookFunc hook(const std::string& what) {
    return [this, what](Command& c, const Args&) { ran.push_back(what + ":" + c.name()); };
  }
  // Follows path from root through findChild; an empty path gives root, and each name must exist
  // in the tree.
  Command& at(const Args& path) {
    Command* cmd = &root;
    for (const auto& name : path) {
      cmd = cmd->findChild(name);
    }
    return *cmd;
  }

  Command root{"prog", "A program"};
  Args ran;
};

TEST(CommandExecute, RunsHooksAroundTheHandler) {
  Tree tree;
  const auto run = runCommand(tree.root, {"project", "add", "x"});
  EXPECT_EQ(run.status, 0);
  // Hooks set on root run for a nested command and are passed that command (add), not root.
  EXPECT_EQ(tree.ran, (Args{"pre:add", "run:add x", "post:add"}));
  EXPECT_EQ(run.out + run.err, "");
}

TEST(CommandExecute, RootRunsWithoutArguments) {
  Tree tree;
  EXPECT_EQ(runCommand(tree.root, {}).status, 0);
  EXPECT_EQ(tree.ran, (Args{"pre:prog", "run:prog", "post:prog"}));
}

TEST(CommandExecute, NearestHooksWin) {
  Tree tree;
  // project's hooks replace root's for its children: "project list" runs no root hook, while the
  // top-level "list" still gets root's.
  tree.at({"project"}).persistentPreRun = tree.hook("project-pre");
  tree.at({"project"}).persistentPostRun = tree.hook("project-post");
  ASSERT_EQ(runCommand(tree.root, {"project", "list"}).status, 0);
  ASSERT_EQ(runCommand(tree.root, {"list"}).status, 0);
  EXPECT_EQ(tree.ran, (Args{"project-pre:list", "run:list", "project-post:list", "pre:list",
                            "run:list", "post:list"}));
}

TEST(CommandExecute, HandlerErrorPrintsMessageAndUsage) {
  Tree tree;
  const auto run = runCommand(tree.root, {"fail"});
  // A returned message gives status 1 and puts "Error: " plus the message and the usage on stderr;
  // the post-run hook is skipped.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: it broke\n" + tree.at({"fail"}).usageText());
  EXPECT_EQ(tree.ran, (Args{"pre:fail", "run:fail"}));
}

TEST(CommandExecute, ExitEndsWithItsStatusAndNoPostRun) {
  Tree tree;
  const auto run = runCommand(tree.root, {"quit"});
  // Exit's own status becomes the result, and nothing is printed.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(tree.ran, (Args{"pre:quit", "run:quit"}));
}

TEST(CommandExecute, ExitFromThePreRunHookSkipsTheHandler) {
  Tree tree;
  // The replacing hook logs nothing, so an empty ran shows that neither the handler nor the
  // post-run ran.
  tree.root.persistentPreRun = [](Command&, const Args&) { throw command::Exit{1}; };
  EXPECT_EQ(runCommand(tree.root, {"list"}).status, 1);
  EXPECT_TRUE(tree.ran.empty());
}

TEST(CommandExecute, ArgumentRuleRefusesBeforeHooks) {
  Tree tree;
  // show takes exactly one argument; the rule is checked before any hook, with the message
  // checkArgs gives.
  const auto run = runCommand(tree.root, {"show"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: accepts 1 arg(s), received 0\n" + tree.at({"show"}).usageText());
  EXPECT_TRUE(tree.ran.empty());
}

TEST(CommandExecute, UnknownCommandOfTheRoot) {
  // Suggestions come for a transposed ("lsit"), prefix ("pro"), differently cased ("SHWO") or
  // one-letter-short ("fil") name; with none, the "Did you mean" block and its empty line are left
  // out.
  const std::pair<std::string, std::string> cases[] = {
      {"lsit",
       "Error: unknown command \"lsit\" for \"prog\"\n\nDid you mean this?\n\tlist\n\tquit\n\n"
       "Run 'prog --help' for usage.\n"},
      {"pro",
       "Error: unknown command \"pro\" for \"prog\"\n\nDid you mean this?\n\tproject\n\n"
       "Run 'prog --help' for usage.\n"},
      {"SHWO",
       "Error: unknown command \"SHWO\" for \"prog\"\n\nDid you mean this?\n\tshow\n\n"
       "Run 'prog --help' for usage.\n"},
      {"fil",
       "Error: unknown command \"fil\" for \"prog\"\n\nDid you mean this?\n\tfail\n\n"
       "Run 'prog --help' for usage.\n"},
      // The hidden `admin` is never offered.
      {"admn", "Error: unknown command \"admn\" for \"prog\"\nRun 'prog --help' for usage.\n"},
      {"zzzzzz", "Error: unknown command \"zzzzzz\" for \"prog\"\nRun 'prog --help' for usage.\n"},
  };
  for (const auto& [word, want] : cases) {
    Tree tree;
    // The unknown --bogus flag does not change the error, which still reports the unknown command.
    const auto run = runCommand(tree.root, {word, "--bogus"});
    EXPECT_EQ(run.status, 1) << word;
    EXPECT_EQ(run.out, "") << word;
    EXPECT_EQ(run.err, want) << word;
    EXPECT_TRUE(tree.ran.empty()) << word;
  }
}

TEST(CommandExecute, HelpPrintsWithoutHooksOrHandler) {
  // A help flag anywhere in argv prints the help of the deepest command named, as do a command
  // without run (project) and an unknown word under it; the hidden admin still has help.
  const std::pair<Args, Args> cases[] = {
      {{"--help"}, {}},
      {{"-h"}, {}},
      {{"show", "--help"}, {"show"}},
      {{"show", "1", "2", "-h"}, {"show"}},
      {{"--help", "show"}, {"show"}},
      {{"project"}, {"project"}},
      {{"project", "nope"}, {"project"}},
      {{"project", "add", "--help=true"}, {"project", "add"}},
      {{"admin"}, {"admin"}},
  };
  for (const auto& [argv, path] : cases) {
    Tree tree;
    const auto run = runCommand(tree.root, argv);
    const std::string label = ::testing::PrintToString(argv);
    EXPECT_EQ(run.status, 0) << label;
    EXPECT_EQ(run.out, tree.at(path).helpText()) << label;
    EXPECT_EQ(run.err, "") << label;
    EXPECT_TRUE(tree.ran.empty()) << label;
  }
}

TEST(CommandExecute, HelpFalseRunsTheCommand) {
  Tree tree;
  // --help=false is an ordinary false value, so the command runs with its hooks.
  EXPECT_EQ(runCommand(tree.root, {"list", "--help=false"}).status, 0);
  EXPECT_EQ(tree.ran, (Args{"pre:list", "run:list", "post:list"}));
}

TEST(CommandExecute, HelpCommandShowsAnyCommandsHelp) {
  // help is itself a command, so root's hooks run around it (pre:help, post:help) while no
  // recorded handler runs.
  const std::pair<Args, Args> cases[] = {
      {{"help"}, {}},
      {{"help", "project", "add"}, {"project", "add"}},
      {{"help", "admin"}, {"admin"}},
  };
  for (const auto& [argv, path] : cases) {
    Tree tree;
    const auto run = runCommand(tree.root, argv);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, tree.at(path).helpText());
    EXPECT_EQ(tree.ran, (Args{"pre:help", "post:help"}));
  }
}

TEST(CommandExecute, HelpCommandRefusesUnknownTopics) {
  Tree tree;
  const auto run = runCommand(tree.root, {"help", "project", "nope"});
  EXPECT_EQ(run.status, 1);
  // The topic is the words after help joined by a space, followed by help's usage.
  EXPECT_EQ(run.err,
            "Error: unknown help topic \"project nope\"\n" + tree.at({"help"}).usageText());
}

TEST(CommandExecute, ShorthandHIsTheCommandsOwnWhenDeclared) {
  Tree tree;
  auto& list = tree.at({"list"});
  // Declaring 'h' on list makes -h set that flag, while --help still prints help.
  list.boolFlag("human", 'h', "Human sizes");
  list.run = [&](Command& c, const Args&) {
    tree.ran.push_back(c.getBool("human") ? "human" : "plain");
    return std::nullopt;
  };
  EXPECT_EQ(runCommand(tree.root, {"list", "-h"}).status, 0);
  EXPECT_EQ(tree.ran, (Args{"pre:list", "human", "post:list"}));
  EXPECT_EQ(runCommand(tree.root, {"list", "--help"}).out, list.helpText());
}

}  // namespace
