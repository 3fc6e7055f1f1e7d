// What the client does when its surroundings misbehave: a reply no real service sends, an
// output that cannot be written, and the leftovers of a save that was killed.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/support/fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class RobustnessTest : public e2e::Test {};

TEST_F(RobustnessTest, ADeeplyNestedReplyIsAReplyThatDoesNotDecode) {
  signIn();
  const std::string deep = R"({"success":true,"data":)" + std::string(1000000, '[') +
                           std::string(1000000, ']') + "}";
  server().scriptReply("task.list", 200, deep);
  auto r = run({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Invalid response from API: " + deep.substr(0, 200) + "...\n");
}

TEST_F(RobustnessTest, OutputThatCannotBeWrittenIsAnError) {
  signIn();
  ASSERT_EQ(run({"add", "Buy milk"}).status, 0);
  // The reason is given when the failure shows at the end; a write that failed earlier (a
  // command that flushes as it goes, a terminal written line by line) leaves none behind.
  const std::string failed = "Error: writing output failed\n";
  struct Case {
    e2e::Stdout target;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {e2e::Stdout::FullDisk, {"version"}, "Error: writing output: No space left on device\n"},
      {e2e::Stdout::FullDisk, {"list"}, failed},
      {e2e::Stdout::ClosedPipe, {"version"}, "Error: writing output: Broken pipe\n"},
      {e2e::Stdout::ClosedPipe, {"list"}, failed},
      {e2e::Stdout::HungUpTerminal, {"version"}, failed},
      {e2e::Stdout::HungUpTerminal, {"list"}, failed},
  };
  for (const Case& c : cases) {
    e2e::ProcessSpec spec = taskSpec(c.args);
    spec.stdoutTo = c.target;
    e2e::ProcessOutcome outcome = e2e::runPiped(spec);
    ASSERT_EQ(outcome.spawnError, "");
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.result.status, 1) << c.args[0] << " " << outcome.result.err;
    EXPECT_EQ(outcome.result.err, c.err) << c.args[0];
  }
}

TEST_F(RobustnessTest, ASaveRemovesTheCopiesThatKilledSavesLeftBehind) {
  signIn();
  const fs::path dir = fs::path(configPath()).parent_path();
  const std::string abandoned = configPath() + ".tmp-0badc0de";
  const std::string held = configPath() + ".tmp-1e5c0de5";
  testfiles::writeFile(abandoned, R"({"api_key": "a stale copy of the key"})");
  testfiles::writeFile(held, "{}");
  // A save in progress in another process holds its file; it is left alone.
  int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  auto r = run({"alias", "add", "bob", "bob@example.com"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(held));
  ::close(holder);
  EXPECT_EQ(testfiles::namesIn(dir.string()),
            (std::vector<std::string>{"config.json", fs::path(held).filename().string()}));
}

}  // namespace
