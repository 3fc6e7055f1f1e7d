// What a press of Tab gets from `task __complete` against the service, and the `completion`
// command that prints the shell scripts.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/internal/config/config.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"
#include "tests/e2e/support/process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Words = std::vector<std::string>;

class CompletionTest : public e2e::Test {
 protected:
  // The reply's data of an action sent with a key.
  static json act(const std::string& key, const std::string& action, const json& data) {
    e2e::HttpsReply reply = e2e::postAction(action, data.dump(), key);
    EXPECT_EQ(reply.status, 200) << action << " " << reply.body;
    return json::parse(reply.body, nullptr, false)["data"];
  }

  // A task of the signed-in user brought to a status; returns its ID.
  std::string addTask(const std::string& title, const std::string& status,
                      const std::string& project = "") {
    json data = {{"title", title}, {"priority", "medium"}};
    if (!project.empty()) {
      data["project"] = project;
    }
    const std::string id = act(key_, "task.add", data)["id"].get<std::string>();
    if (status == "done") {
      act(key_, "task.done", {{"id", id}});
    } else if (status != "pending") {
      act(key_, "task.edit", {{"id", id}, {"status", status}});
    }
    return id;
  }

  std::string addProject(const std::string& name, const std::string& alias = "") {
    json data = {{"name", name}};
    if (!alias.empty()) {
      data["alias"] = alias;
    }
    return act(key_, "project.add", data)["id"].get<std::string>();
  }

  // Makes the account (seeded with that handle) a member of the project.
  void addMember(const std::string& project, const std::string& email, const std::string& handle) {
    const std::string theirKey = server().seedAccount(email, handle);
    act(key_, "project.share", {{"id", project}, {"email", email}});
    act(theirKey, "project.join", {{"id", project}});
  }

  // Stores local aliases beside the credentials.
  void writeAliases(const std::map<std::string, std::string>& aliases) {
    config::Config record;
    record.Email = "ana@example.com";
    record.APIKey = key_;
    record.Handle = "ana";
    record.Aliases = aliases;
    writeConfig(config::encode(record));
  }

  // What `task __complete` prints for the words, the last being the one at the cursor. Tab
  // never prompts or complains.
  std::string complete(Words words) {
    words.insert(words.begin(), "__complete");
    auto r = run(words);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return r.out;
  }

  std::string key_;
};

TEST_F(CompletionTest, TaskIDsFollowEachCommandsStatuses) {
  key_ = signIn();
  const std::string pending = addTask("Write report", "pending");
  const std::string working = addTask("Fix the build", "in_progress");
  const std::string waiting = addTask("Wait for review", "on_hold");
  addTask("Old chore", "done");

  const std::string pendingLine = pending + "\tWrite report [pending]\n";
  const std::string workingLine = working + "\tFix the build [in_progress]\n";
  const std::string waitingLine = waiting + "\tWait for review [on_hold]\n";
  const std::pair<Words, std::string> cases[] = {
      {{"start", ""}, pendingLine + ":4\n"},
      {{"hold", ""}, workingLine + waitingLine + ":4\n"},
      {{"done", ""}, workingLine + waitingLine + ":4\n"},
      {{"show", ""}, pendingLine + workingLine + waitingLine + ":4\n"},
      {{"show", pending, ""}, pendingLine + workingLine + waitingLine + ":4\n"},
      {{"reset", "zz"}, pendingLine + workingLine + waitingLine + ":4\n"},
      {{"assign", ""}, pendingLine + workingLine + waitingLine + ":4\n"},
  };
  for (const auto& [words, expected] : cases) {
    server().clearRequests();
    EXPECT_EQ(complete(words), expected) << words[0];
    auto calls = server().actionCalls("task.list");
    ASSERT_EQ(calls.size(), 1u) << words[0];
    EXPECT_EQ(calls[0].data, json({{"include_done", false}}));
  }
}

TEST_F(CompletionTest, ServiceTextCannotSplitOrStyleACandidate) {
  key_ = signIn();
  const std::string id = addTask("Buy milk\nt9\tx\x1b[31m", "pending");
  EXPECT_EQ(complete({"show", ""}),
            id + "\tBuy milk\xe2\x90\x8at9\xe2\x90\x89x\xe2\x90\x9b[31m [pending]\n:4\n");
}

TEST_F(CompletionTest, AssigneeOffersNoneAliasesAndTheProjectsMembers) {
  key_ = signIn();
  writeAliases({{"bob", "bob@example.com"}, {"dev ops", "ops@example.com"}});
  const std::string project = addProject("Website", "web");
  addMember(project, "tovi@example.com", "tovi");
  addMember(project, "kim@example.com", "");
  const std::string shared = addTask("Ship it", "pending", project);
  const std::string personal = addTask("Call mum", "pending");

  const std::string fixed = "none\tunassign\nbob\t→ bob@example.com\ndev ops\t→ ops@example.com\n";
  EXPECT_EQ(complete({"assign", shared, ""}), fixed +
                                                  "ana\t@ana (ana@example.com) [owner]\n"
                                                  "ana@example.com\towner\n"
                                                  "tovi\t@tovi (tovi@example.com) [member]\n"
                                                  "tovi@example.com\tmember\n"
                                                  "kim@example.com\tmember\n"
                                                  ":4\n");
  EXPECT_EQ(server().actionCalls("task.get")[0].data, json({{"id", shared}}));
  EXPECT_EQ(server().actionCalls("project.members")[0].data, json({{"id", project}}));

  server().clearRequests();
  EXPECT_EQ(complete({"assign", personal, ""}), fixed + ":4\n");
  EXPECT_TRUE(server().actionCalls("project.members").empty());
  EXPECT_EQ(complete({"assign", "nosuch", ""}), fixed + ":4\n");
  EXPECT_EQ(complete({"assign", shared, "tovi", ""}), ":4\n");
}

TEST_F(CompletionTest, ProjectsByAliasOrIdMembersAndInvitations) {
  key_ = signIn();
  const std::string web = addProject("Website", "web");
  const std::string side = addProject("Side quest");
  addMember(web, "tovi@example.com", "tovi");
  act(key_, "project.share", {{"id", web}, {"email", "later@example.com"}});

  const std::string projects = "web\tWebsite\n" + side + "\tSide quest\n:4\n";
  for (const Words& words : {Words{"project", "edit", ""}, Words{"project", "rm", "w"},
                             Words{"project", "leave", ""}, Words{"project", "members", ""},
                             Words{"project", "share", ""}, Words{"project", "remove", ""}}) {
    EXPECT_EQ(complete(words), projects) << words[1];
  }

  EXPECT_EQ(complete({"project", "remove", "web", ""}),
            "ana@example.com\towner\ntovi@example.com\tmember\n:4\n");
  EXPECT_EQ(server().actionCalls("project.members").back().data, json({{"id", "web"}}));
  EXPECT_EQ(complete({"project", "remove", "web", "tovi@example.com", ""}), ":4\n");
  EXPECT_EQ(complete({"project", "share", "web", ""}), ":4\n");

  // The invited person's own Tab.
  signIn("later@example.com", "later");
  const std::string invitations = web + "\tWebsite\n:4\n";
  EXPECT_EQ(complete({"project", "join", ""}), invitations);
  EXPECT_EQ(complete({"project", "decline", ""}), invitations);
}

TEST_F(CompletionTest, FixedListsNeedNoService) {
  key_ = signIn();
  writeAliases({{"bob", "bob@example.com"}, {"dev:ops", "ops@example.com"}});
  const std::pair<Words, std::string> cases[] = {
      {{"alias", "rm", ""}, "bob\tbob@example.com\ndev:ops\tops@example.com\n:4\n"},
      {{"alias", "rm", "bob", ""}, "bob\tbob@example.com\ndev:ops\tops@example.com\n:4\n"},
      {{"completion", ""}, "bash\nzsh\nfish\n:4\n"},
      {{"completion", "z"}, "zsh\n:4\n"},
      {{"completion", "bash", ""}, ":4\n"},
  };
  for (const auto& [words, expected] : cases) {
    EXPECT_EQ(complete(words), expected) << words[0];
  }
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(CompletionTest, FlagValuesOfferProjectsAndPriorities) {
  key_ = signIn();
  const std::string side = addProject("Side quest");
  const std::string projects = side + "\tSide quest\n:4\n";
  for (const Words& words : {Words{"list", "--project", ""}, Words{"add", "Milk", "-p", ""},
                             Words{"edit", "--project", ""}, Words{"board", "--project", ""}}) {
    EXPECT_EQ(complete(words), projects) << words[0];
  }
  EXPECT_EQ(complete({"list", "--project=" + side.substr(0, 2)}),
            "--project=" + side + "\tSide quest\n:4\n");
  for (const Words& words : {Words{"add", "--priority", ""}, Words{"edit", "--priority", ""}}) {
    EXPECT_EQ(complete(words), "high\nmedium\nlow\n:4\n") << words[0];
  }
}

TEST_F(CompletionTest, FailuresOfferNothingAndNoFileNames) {
  // The words, and the action that answers them.
  const std::pair<Words, std::string> askingTheService[] = {
      {{"show", ""}, "task.list"},
      {{"start", ""}, "task.list"},
      {{"done", ""}, "task.list"},
      {{"project", "edit", ""}, "project.list"},
      {{"project", "join", ""}, "project.invites"},
      {{"project", "remove", "web", ""}, "project.members"},
      {{"list", "--project", ""}, "project.list"},
  };
  // Signed out: nothing is even sent.
  for (const auto& [words, action] : askingTheService) {
    EXPECT_EQ(complete(words), ":4\n") << action;
  }
  EXPECT_EQ(complete({"assign", "abc123", ""}), "none\tunassign\n:4\n");
  EXPECT_TRUE(server().requests().empty());

  // Signed in, but the service refuses.
  key_ = signIn();
  for (const auto& [words, action] : askingTheService) {
    server().scriptReply(action, 500, R"({"success":false,"error":"boom"})");
    EXPECT_EQ(complete(words), ":4\n") << action;
  }
  const std::string id = addTask("Ship it", "pending", addProject("Website"));
  server().scriptReply("project.members", 500, R"({"success":false,"error":"boom"})");
  EXPECT_EQ(complete({"assign", id, ""}), "none\tunassign\n:4\n");
}

TEST_F(CompletionTest, CompletionPrintsAScriptPerShell) {
  const std::pair<std::string, std::string> shells[] = {
      {"bash", "complete -F __task_complete task\n"},
      {"zsh", "#compdef task\n"},
      {"fish", "complete -c task -f -a '(__task_complete)'\n"},
  };
  for (const auto& [shell, line] : shells) {
    auto r = run({"completion", shell});
    EXPECT_EQ(r.status, 0) << shell;
    EXPECT_EQ(r.err, "") << shell;
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("task __complete"), std::string::npos) << shell;
  }
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(CompletionTest, CompletionRefusesOtherShellsAndArgumentCounts) {
  const std::string usage =
      "Usage:\n  task completion [bash|zsh|fish] [flags]\n\nFlags:\n  -h, --help   help for "
      "completion\n";
  const std::pair<Words, std::string> cases[] = {
      {{"completion", "powershell"}, "unsupported shell: powershell (use bash, zsh, or fish)"},
      {{"completion", "Bash"}, "unsupported shell: Bash (use bash, zsh, or fish)"},
      {{"completion"}, "accepts 1 arg(s), received 0"},
      {{"completion", "bash", "zsh"}, "accepts 1 arg(s), received 2"},
  };
  for (const auto& [words, message] : cases) {
    auto r = run(words);
    EXPECT_EQ(r.status, 1) << message;
    EXPECT_EQ(r.out, "") << message;
    EXPECT_EQ(r.err, "Error: " + message + "\n" + usage);
  }
}

}  // namespace

// Real shells, with the scripts installed where the completion command's help says and `task`
// first on the search path; interactive ones get keys typed as a user would.
class ShellCompletionTest : public CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    key_ = signIn();
    writeAliases({{"ana maria", "maria@example.com"}, {"dev:ops", "ops@example.com"}});
    fs::create_directories(binDir());
    fs::create_symlink(e2e::taskBinary(), binDir() + "/task");
    std::ofstream(workDir() + "/notes.txt") << "notes\n";
  }

  std::string binDir() const { return tmpDir() + "/bin"; }

  // Saves `task completion <shell>` in the home directory at `path`.
  void install(const std::string& shell, const std::string& path) {
    auto r = run({"completion", shell});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directories(fs::path(home() + "/" + path).parent_path());
    std::ofstream(home() + "/" + path) << r.out;
  }

  void writeHomeFile(const std::string& path, const std::string& text) {
    std::ofstream(home() + "/" + path) << text;
  }

  // A shell as the user starts it: the test's home, `task` first on the search path.
  e2e::ProcessSpec shellSpec(std::vector<std::string> argv, const std::string& typed = "") const {
    e2e::ProcessSpec spec;
    spec.program = argv[0];
    spec.argv = std::move(argv);
    spec.env = {"HOME=" + home(),     "PATH=" + binDir() + ":/usr/bin:/bin",
                "TMPDIR=" + tmpDir(), "TZ=UTC",
                "LANG=C.UTF-8",       "TERM=xterm"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) {
        spec.env.push_back(std::string(name) + "=" + value);
      }
    }
    spec.cwd = workDir();
    spec.stdinText = typed;
    return spec;
  }

  // Everything an interactive shell wrote while `typed` was typed into it.
  static std::string onTerminal(const e2e::ProcessSpec& spec) {
    auto outcome = e2e::runOnTerminal(spec, 200, 40);
    EXPECT_FALSE(outcome.timedOut) << outcome.result.out;
    EXPECT_EQ(outcome.result.status, 0) << outcome.result.out;
    return outcome.result.out;
  }

  // Two tasks the `done` command may complete, and one it may not.
  struct Tasks {
    std::string working, waiting;
  };
  Tasks addTasksForDone() {
    addTask("Write report", "pending");
    return {addTask("Fix the build", "in_progress"), addTask("Wait for review", "on_hold")};
  }
};

// An interactive shell with the script installed where the completion command's help says,
// and how it lists candidates with their descriptions.
struct InteractiveShell {
  std::string name;
  std::string program;
  std::string scriptPath;  // in the home directory
  std::string rcPath;      // in the home directory: loads the completion, and binds Ctrl-T
                           // to print the line being edited as "BUFFER=<...>"
  std::string rc;
  std::string (*listed)(const std::string& value, const std::string& description);
  std::vector<std::string> listedAliases;
};

const InteractiveShell kInteractiveShells[] = {
    {"bash",
     "/bin/bash",
     ".local/share/bash-completion/completions/task",
     ".bashrc",
     "PS1='$ '\n"
     "source /usr/share/bash-completion/bash_completion\n"
     "bind -x '\"\\C-t\": printf \"BUFFER=<%s>\\n\" \"$READLINE_LINE\"'\n",
     [](const std::string& value, const std::string& description) {
       return value + "  (" + description + ")";
     },
     {"ana\\ maria  (maria@example.com)", "dev:ops     (ops@example.com)"}},
    {"zsh",
     "/usr/bin/zsh",
     ".zfunc/_task",
     ".zshrc",
     "PS1='> '\n"
     "fpath=(~/.zfunc $fpath)\n"
     "autoload -Uz compinit && compinit -u\n"
     "show-buffer() { print -rn -- $'\\n'\"BUFFER=<$BUFFER>\"$'\\n' }\n"
     "zle -N show-buffer && bindkey '^T' show-buffer\n",
     [](const std::string& value, const std::string& description) {
       return value + "  -- " + description;
     },
     {"ana maria  -- maria@example.com", "dev:ops    -- ops@example.com"}},
};

// Fish on a terminal, for what it puts on the line (its listing is checked through its own
// entry point below).
const InteractiveShell kInteractiveFish{"fish",
                                        "/usr/bin/fish",
                                        ".config/fish/completions/task.fish",
                                        ".config/fish/config.fish",
                                        "set -g fish_greeting ''\n"
                                        "function fish_prompt; echo '> '; end\n",
                                        nullptr,
                                        {}};

TEST_F(ShellCompletionTest, BashAndZshOnATerminal) {
  const Tasks tasks = addTasksForDone();
  // Each line is followed by Ctrl-T (show the line), Ctrl-A and Ctrl-K (clear it; these keys,
  // unlike Ctrl-U, mean nothing to the terminal before the shell has taken it over).
  // The task IDs are random: when they share a first character, the first Tab inserts it and
  // only a later one lists them, so `done` gets three.
  std::string typed;
  for (const char* line :
       {"task st\t", "task done \t\t\t", "task alias rm an\t", "task alias rm dev:\t",
        "task alias rm \t\t", "task attach 12 no\t", "task show no\t"}) {
    typed += std::string(line) + "\x14\x01\x0b";
  }
  typed += "exit\r";

  for (const auto& shell : kInteractiveShells) {
    install(shell.name, shell.scriptPath);
    writeHomeFile(shell.rcPath, shell.rc);
    const std::string out = onTerminal(shellSpec({shell.program, "-i"}, typed));
    for (const std::string& text : {
             std::string("BUFFER=<task start >"),
             shell.listed(tasks.working, "Fix the build [in_progress]"),
             shell.listed(tasks.waiting, "Wait for review [on_hold]"),
             std::string("BUFFER=<task alias rm ana\\ maria >"),
             std::string("BUFFER=<task alias rm dev:ops >"),
             shell.listedAliases[0],
             shell.listedAliases[1],
             std::string("BUFFER=<task attach 12 notes.txt >"),
             std::string("BUFFER=<task show no>"),
         }) {
      EXPECT_NE(out.find(text), std::string::npos) << shell.name << ": " << text << "\n" << out;
    }
    EXPECT_EQ(out.find("Write report"), std::string::npos) << shell.name << "\n" << out;
  }
}

TEST_F(ShellCompletionTest, Fish) {
  install("fish", ".config/fish/completions/task.fish");
  const Tasks tasks = addTasksForDone();

  // Fish's own entry point: what Tab would offer for a line.
  auto completeLine = [&](const std::string& line) {
    auto r = e2e::runPiped(shellSpec({"/usr/bin/fish", "-c", "complete -C '" + line + "'"})).result;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  };
  EXPECT_EQ(completeLine("task st"), "start\tMark a task as in progress\n");
  const std::string done = completeLine("task done ");
  EXPECT_NE(done.find(tasks.working + "\tFix the build [in_progress]\n"), std::string::npos)
      << done;
  EXPECT_NE(done.find(tasks.waiting + "\tWait for review [on_hold]\n"), std::string::npos) << done;
  EXPECT_EQ(done.find("Write report"), std::string::npos) << done;
  EXPECT_EQ(completeLine("task alias rm an"), "ana maria\tmaria@example.com\n");
  EXPECT_EQ(completeLine("task alias rm dev:"), "dev:ops\tops@example.com\n");
  EXPECT_EQ(completeLine("task attach 12 no"), "notes.txt\n");
  EXPECT_EQ(completeLine("task show no"), "");
}

namespace {

// Values a collaborator can choose for a project alias, a task ID or a handle. Each starts
// with a letter of its own, so that the letter and Tab complete it alone. A line break is
// offered as its visible stand-in, which is what must then reach the line.
struct HostileValue {
  std::string stored;
  std::string offered;
};
const HostileValue kHostileValues[] = {
    // The first six are completed as IDs and handles too.
    {"b$(touch${IFS}pwned-b)x", "b$(touch${IFS}pwned-b)x"},
    {"c`touch${IFS}pwned-c`x", "c`touch${IFS}pwned-c`x"},
    {"e'q", "e'q"},
    {"f\"q", "f\"q"},
    {"g\\q", "g\\q"},
    {"h!!x", "h!!x"},  // the previous line, were history expansion to see it
    {"i;touch${IFS}pwned-i", "i;touch${IFS}pwned-i"},
    {"j|touch${IFS}pwned-j", "j|touch${IFS}pwned-j"},
    {"k&touch${IFS}pwned-k", "k&touch${IFS}pwned-k"},
    {"l\\", "l\\"},
    {"m*", "m*"},        // the name of the file m-file, were it a pattern
    {"o?[x]", "o?[x]"},  // and of o1x
    {"q$HOME", "q$HOME"},
    {"r{s,t}", "r{s,t}"},
    {"s:t=u@v w", "s:t=u@v w"},
    {"t\ntouch${IFS}pwned-t", "t\xe2\x90\x8atouch${IFS}pwned-t"},
};
constexpr size_t kHostileIDsAndHandles = 6;

// How the user has begun the word when pressing Tab, given its first letter.
struct QuotingState {
  const char* name;
  std::string (*typed)(char first);
};
const QuotingState kQuotingStates[] = {
    {"unquoted", [](char first) { return std::string{first}; }},
    {"double quote",
     [](char first) {
       return std::string{'"', first};
     }},
    {"single quote",
     [](char first) {
       return std::string{'\'', first};
     }},
    {"after a backslash",
     [](char first) {
       return std::string{first, '\\'};
     }},
};

// The values that reached the service as `field` of `action`, in order, leaving out those
// equal to `except`.
std::vector<std::string> sentValues(devserver::Server& server, const std::string& action,
                                    const std::string& field, const std::string& except = "") {
  std::vector<std::string> values;
  for (const auto& call : server.actionCalls(action)) {
    if (call.data.contains(field) && call.data[field].is_string() && call.data[field] != except) {
      values.push_back(call.data[field].get<std::string>());
    }
  }
  return values;
}

}  // namespace

// A collaborator's project alias, task ID or handle completed with Tab, in each quoting state,
// and the line run at once: nothing in the value runs, and the service gets the value itself.
class HostileCompletionTest : public ShellCompletionTest {
 protected:
  void SetUp() override {
    ShellCompletionTest::SetUp();
    const std::string shared = addProject("Shared", "zshared");
    for (const auto& value : kHostileValues) {
      addProject("Hostile", value.stored);
    }
    for (const auto& value : few()) {
      const std::string id = addTask("Task", "pending");
      server().db().execute("UPDATE tasks SET public_id = ? WHERE public_id = ?",
                            {value.stored, id});
    }
    const std::string assigned = addTask("Shared task", "pending", shared);
    server().db().execute("UPDATE tasks SET public_id = 'plain1' WHERE public_id = ?", {assigned});
    for (size_t i = 0; i < few().size(); ++i) {
      addMember(shared, fmt::format("x{}@example.com", i), few()[i].stored);
    }
    std::ofstream(workDir() + "/m-file") << "";
    std::ofstream(workDir() + "/o1x") << "";
  }

  static std::span<const HostileValue> few() {
    return std::span(kHostileValues).first(kHostileIDsAndHandles);
  }

  void expectLiteralIn(const InteractiveShell& shell) {
    std::string typed;
    std::vector<std::string> aliases, ids;
    for (const auto& state : kQuotingStates) {
      for (const auto& value : kHostileValues) {
        typed += "task list --project " + state.typed(value.stored[0]) + "\t\r";
        aliases.push_back(value.offered);
      }
      for (const auto& value : few()) {
        typed += "task show " + state.typed(value.stored[0]) + "\t\r";
        typed += "task assign plain1 " + state.typed(value.stored[0]) + "\t\r";
        ids.push_back(value.offered);
      }
    }
    typed += "exit 0\r";  // whatever the last run of task answered

    install(shell.name, shell.scriptPath);
    fs::create_directories(fs::path(home() + "/" + shell.rcPath).parent_path());
    writeHomeFile(shell.rcPath, shell.rc);
    server().clearRequests();
    e2e::ProcessSpec spec = shellSpec({shell.program, "-i"}, typed);
    spec.timeout = std::chrono::seconds(240);  // some 250 runs of task
    const std::string out = onTerminal(spec);

    EXPECT_EQ(sentValues(server(), "task.list", "project"), aliases) << out;
    EXPECT_EQ(sentValues(server(), "task.get", "id", "plain1"), ids);
    EXPECT_EQ(sentValues(server(), "task.edit", "assignee"), ids);
    for (const auto& entry : fs::directory_iterator(workDir())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("pwned")) << entry.path();
    }
  }
};

TEST_F(HostileCompletionTest, Bash) {
  expectLiteralIn(kInteractiveShells[0]);
}

TEST_F(HostileCompletionTest, Zsh) {
  expectLiteralIn(kInteractiveShells[1]);
}

TEST_F(HostileCompletionTest, Fish) {
  expectLiteralIn(kInteractiveFish);
}

// The bash script's escaping on its own, over many generated values: each value is written
// for the open quote (none, double, single), the quote closed, and the line
// `printf '%s\0' <text>` read by an interactive bash, where history expansion applies. It
// must print the value and do nothing else.
TEST_F(ShellCompletionTest, BashEscapingKeepsAnyValueLiteral) {
  install("bash", "task.bash");
  // A value holds neither a line break nor a tab: the candidates are lines, the tab ending
  // the value.
  const char* pieces[] = {"$",  "(",  ")", "{", "}", "[", "]",  "*",  "?", "~",  "#",  "!",    "'",
                          "\"", "\\", ";", "|", "&", "<", ">",  "=",  ":", "@",  "%",  "^",    ",",
                          "-",  " ",  "a", "z", "0", "é", "中", "😀", "`", "!!", "$(", "'\\''"};
  std::mt19937 random(22);
  std::vector<std::string> values{""};
  for (int i = 0; i < 300; ++i) {
    std::string value;
    for (int n = std::uniform_int_distribution<int>(1, 12)(random); n > 0; --n) {
      value += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    values.push_back(value);
  }
  std::string input;
  for (const auto& value : values) {
    input += value + '\0';
  }
  std::ofstream(tmpDir() + "/values", std::ios::binary) << input;

  const std::string writeLines = R"(source "$1"
while IFS= read -r -d '' value; do
  for quote in '' '"' "'"; do
    __task_complete_quoted inserted "$quote" "$value"
    printf '%s\n' "printf '%s\\0' $quote$inserted$quote"
  done
done <"$2"
)";
  auto lines = e2e::runPiped(shellSpec({"/bin/bash", "-c", writeLines, "bash",
                                        home() + "/task.bash", tmpDir() + "/values"}))
                   .result;
  ASSERT_EQ(lines.status, 0) << lines.err;
  auto printed =
      e2e::runPiped(shellSpec({"/bin/bash", "--norc", "-i"}, lines.out + "exit\n")).result;

  std::string expected;
  for (const auto& value : values) {
    expected += value + '\0' + value + '\0' + value + '\0';
  }
  EXPECT_EQ(printed.out, expected) << printed.err;
  for (const auto& entry : fs::directory_iterator(workDir())) {
    EXPECT_EQ(entry.path().filename(), "notes.txt");
  }
}
