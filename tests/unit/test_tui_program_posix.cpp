/*
 * Runs tui::Program on a pseudo-terminal with a model that logs every message it gets and shows
 * that log as its view. Most tests run the program on an async thread through the ProgramTest
 * fixture. They type bytes on the leader side and read the output until a log entry appears, which
 * shows the message was handled. Then they quit with "q" and check the model's log, the bytes
 * written and the terminal attributes. The last two tests fork, so that SIGTERM or abort ends only
 * the child, and then check how the child ended.
 */
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/internal/tui/program.h"

namespace {

using namespace std::chrono_literals;

// The program's output must begin with this switch to the alternate screen.
constexpr std::string_view kEnterScreen = "\x1b[?1049h";
// Every exit path must end the output with these sequences: a normal quit, an exception, a fatal
// signal or an abort.
constexpr std::string_view kLeaveScreen = "\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[?1049l";

struct Note {
  std::string text;
};

// Logs every message and shows the log; "q" or the note "quit" quits, "x" throws, "!" aborts.
struct LogModel {
  using Msg = std::variant<tui::KeyMsg, tui::WindowSizeMsg, Note>;
  using Cmd = tui::Cmd<Msg>;

  // Returned by Init, so a test can schedule background work or timers before launch.
  Cmd init;
  // The tests read this after run has returned, so the program updates the model it was given
  // rather than a copy.
  std::vector<std::string> log;

  Cmd Init() { return init; }

  Cmd Update(const Msg& msg) {
    if (const auto* key = std::get_if<tui::KeyMsg>(&msg)) {
      log.push_back("key:" + key->key);
      if (key->key == "x") {
        // Lets a test check that an exception from Update leaves run and that the terminal is
        // still restored.
        throw std::runtime_error("update failed");
      }
      if (key->key == "!") {
        // This kills the whole process, so it is typed only to a forked child.
        std::abort();
      }
      return key->key == "q" ? Cmd::quit() : Cmd();
    }
    if (const auto* size = std::get_if<tui::WindowSizeMsg>(&msg)) {
      log.push_back("size:" + std::to_string(size->width) + "x" + std::to_string(size->height));
      return Cmd();
    }
    const std::string& text = std::get<Note>(msg).text;
    log.push_back("note:" + text);
    return text == "quit" ? Cmd::quit() : Cmd();
  }

  // Writes one line per log entry; tests look for these lines in the terminal output to tell when
  // a message was handled.
  std::string View() const {
    std::string view;
    for (const std::string& line : log) {
      view += line + "\n";
    }
    return view;
  }
};

// Checks at compile time that LogModel meets the tui::Model concept.
static_assert(tui::Model<LogModel>);

// A pseudo-terminal: the program runs on the follower side, the test types and reads on the
// leader side.
class Pty {
 public:
  Pty() {
    // The winsize fields are rows and then columns, so the program's first size message reads
    // 80x24.
    winsize size{24, 80, 0, 0};
    if (::openpty(&leader_, &follower_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::tcgetattr(follower_, &original_);
  }
  ~Pty() {
    ::close(leader_);
    ::close(follower_);
  }

  // The program reads from and writes to the follower side.
  tui::ProgramOptions options() const { return {follower_, follower_}; }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(leader_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads what the program wrote until `needle` shows up after `from`, for up to 5 seconds.
  bool waitFor(std::string_view needle, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // `from` lets a caller skip output written before a mark, such as the first frame.
    while (output.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      // Each round waits at most 50 ms for new bytes, so the 5-second deadline is checked often.
      readFor(50);
    }
    return true;
  }

  void drain() { readFor(50); }

  void resize(unsigned short cols, unsigned short rows) {
    // Setting the size on the leader changes what the follower reports; the test sends SIGWINCH
    // itself.
    winsize size{rows, cols, 0, 0};
    ::ioctl(leader_, TIOCSWINSZ, &size);
  }

  // Whether the terminal is back in the state it had before the program ran.
  bool restored() const {
    termios now{};
    ::tcgetattr(follower_, &now);
    // Compares the mode flags and control characters, which the program changes and must put back.
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(original_.c_cc));
  }

  std::string output;

 private:
  // Waits up to `ms` for the first chunk, then sets the timeout to zero so it only takes what is
  // already buffered and returns once the pty is empty.
  void readFor(int ms) {
    pollfd in{leader_, POLLIN, 0};
    while (::poll(&in, 1, ms) > 0) {
      char buffer[4096];
      ssize_t count = ::read(leader_, buffer, sizeof buffer);
      // EOF or a read error ends the read.
      if (count <= 0) {
        return;
      }
      output.append(buffer, static_cast<size_t>(count));
      ms = 0;
    }
  }

  int leader_ = -1;
  int follower_ = -1;
  termios original_{};
};

// Runs the program on its own thread against a pseudo-terminal.
class ProgramTest : public testing::Test {
 protected:
  // Starts the program and waits for its first frame.
  void launch() {
    // Runs on its own thread so the test thread can type and read meanwhile; the future carries
    // run's result or its exception.
    result_ = std::async(std::launch::async, [this] {
      tui::Program<LogModel> program(model, pty.options());
      return program.run();
    });
    // The model logs the first size message, so its text in the output marks the first frame.
    ASSERT_TRUE(pty.waitFor("size:80x24"));
  }

  // Waits for `run` to return (after typing `key`, when given) and gives its result.
  std::optional<std::string> finish(std::string_view key = "q") {
    if (!key.empty()) {
      pty.type(key);
    }
    EXPECT_EQ(result_.wait_for(5s), std::future_status::ready);
    // Picks up the bytes written while the program was exiting, such as the leave-screen sequence.
    pty.drain();
    // get rethrows any exception from run, which the throw tests expect.
    return result_.get();
  }

  // A test that stopped early still ends its program.
  ~ProgramTest() override {
    // Valid only when launch ran and finish never called get; an async future's destructor blocks
    // until the task ends, so the program is told to quit first.
    if (result_.valid()) {
      pty.type("q");
      result_.wait_for(5s);
    }
  }

  Pty pty;
  LogModel model;

 private:
  // Declared last, so it is destroyed before pty, and its wait for the program thread finishes
  // while the pty's descriptors are still open.
  std::future<std::optional<std::string>> result_;
};

TEST_F(ProgramTest, DeliversKeysAndSizeThenRestoresTheTerminalOnQuit) {
  launch();
  pty.type("a");
  ASSERT_TRUE(pty.waitFor("key:a"));
  // The escape sequence for the up arrow must come through as the single key "up".
  pty.type("\x1b[A");
  ASSERT_TRUE(pty.waitFor("key:up"));
  // nullopt means run ended through a quit and not an error.
  EXPECT_EQ(finish(), std::nullopt);
  EXPECT_EQ(model.log, (std::vector<std::string>{"size:80x24", "key:a", "key:up", "key:q"}));
  EXPECT_EQ(pty.output.find(kEnterScreen), 0u);
  EXPECT_TRUE(pty.output.ends_with(kLeaveScreen));
  EXPECT_TRUE(pty.restored());
}

TEST_F(ProgramTest, RedrawsOnlyTheLinesThatChanged) {
  launch();
  size_t before = pty.output.size();
  pty.type("b");
  ASSERT_TRUE(pty.waitFor("key:b", before));
  // Only row 2 is rewritten: move to row 2, column 1, clear the line and write "key:b"; row 1
  // ("size:80x24") is left alone.
  EXPECT_EQ(pty.output.substr(before), "\x1b[2;1H\x1b[2Kkey:b");
  finish();
}

TEST_F(ProgramTest, ReportsALoneEscapeOnlyAfterTheDelay) {
  launch();
  auto typed = std::chrono::steady_clock::now();
  // A lone ESC might begin a sequence, so the key is reported only after kEscapeDelay.
  pty.type("\x1b");
  ASSERT_TRUE(pty.waitFor("key:esc"));
  EXPECT_GE(std::chrono::steady_clock::now() - typed, tui::kEscapeDelay);
  // A complete sequence typed right after is still read as one key.
  pty.type("\x1b[B");
  ASSERT_TRUE(pty.waitFor("key:down"));
  finish();
  EXPECT_EQ(model.log, (std::vector<std::string>{"size:80x24", "key:esc", "key:down", "key:q"}));
}

TEST_F(ProgramTest, DeliversResultsOfBackgroundWorkAndTimers) {
  using Cmd = LogModel::Cmd;
  // The work that returns nullopt sends no message, so only three notes reach the log; the 60 ms
  // "quit" note ends the program, so finish types nothing.
  model.init = Cmd::batch({
      Cmd::perform([] { return Note{"worked"}; }),
      Cmd::perform([]() -> std::optional<LogModel::Msg> { return std::nullopt; }),
      Cmd::after(30ms, [] { return Note{"tick"}; }),
      Cmd::after(60ms, [] { return Note{"quit"}; }),
  });
  auto started = std::chrono::steady_clock::now();
  launch();
  EXPECT_EQ(finish(""), std::nullopt);
  // At least 60 ms pass, because the later timer is the one that quits.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 60ms);
  std::vector<std::string> expected{"size:80x24", "note:worked", "note:tick", "note:quit"};
  EXPECT_EQ(model.log, expected);
}

TEST_F(ProgramTest, ReportsANewSizeAndRedrawsEverything) {
  launch();
  size_t before = pty.output.size();
  // The program runs on a thread of this process, so SIGWINCH goes to this process.
  pty.resize(100, 30);
  ::kill(::getpid(), SIGWINCH);
  ASSERT_TRUE(pty.waitFor("size:100x30", before));
  // "\x1b[2J" clears the screen, so after a resize the whole screen is drawn again instead of only
  // the changed lines.
  EXPECT_NE(pty.output.find("\x1b[2J", before), std::string::npos);
  finish();
}

TEST_F(ProgramTest, WaitsWithoutUsingTheProcessor) {
  // A 10-second timer that never fires before "q", so the program sits with work pending.
  model.init = LogModel::Cmd::after(10s, [] { return Note{"late"}; });
  launch();
  auto cpuTime = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User plus system CPU time, in microseconds.
    return usage.ru_utime.tv_sec * 1000000L + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_sec * 1000000L + usage.ru_stime.tv_usec;
  };
  long before = cpuTime();
  std::this_thread::sleep_for(300ms);
  // Less than 50 ms of CPU over 300 ms of waiting; a polling loop would use more.
  EXPECT_LT(cpuTime() - before, 50000L);
  finish();
}

TEST_F(ProgramTest, RestoresTheTerminalWhenUpdateThrows) {
  launch();
  // "x" makes Update throw; the exception comes out of finish through the future.
  EXPECT_THROW(finish("x"), std::runtime_error);
  EXPECT_TRUE(pty.output.ends_with(kLeaveScreen));
  EXPECT_TRUE(pty.restored());
}

TEST_F(ProgramTest, PassesOnAnExceptionFromBackgroundWork) {
  // An exception thrown in background work must also come out of run.
  model.init = LogModel::Cmd::perform(
      []() -> std::optional<LogModel::Msg> { throw std::runtime_error("worker failed"); });
  launch();
  EXPECT_THROW(finish(""), std::runtime_error);
  EXPECT_TRUE(pty.restored());
}

TEST(Program, RefusesSomethingThatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LogModel model;
  // A pipe is not a terminal, so run returns this message instead of starting.
  tui::Program<LogModel> program(model, {fds[0], fds[1]});
  EXPECT_EQ(program.run(), "not a terminal");
  ::close(fds[0]);
  ::close(fds[1]);
}

// Runs the program in a child process and returns how the child ended, after `act` (given
// the child's pid) has run against its terminal.
int runInChild(Pty& pty, const std::function<void(pid_t)>& act) {
  // Runs in a child because SIGTERM and abort would otherwise end the test process.
  pid_t child = ::fork();
  if (child == 0) {
    LogModel model;
    tui::Program<LogModel> program(model, pty.options());
    program.run();
    ::_exit(0);
  }
  // The child writes to the same pty, so the parent sees the child's first frame.
  EXPECT_TRUE(pty.waitFor("size:80x24"));
  act(child);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Reads what the child wrote before it died, including the restoring sequences.
  pty.drain();
  return status;
}

TEST(Program, RestoresTheTerminalAndDiesOfSigterm) {
  Pty pty;
  int status = runInChild(pty, [](pid_t child) { ::kill(child, SIGTERM); });
  ASSERT_TRUE(WIFSIGNALED(status));
  // The child still dies of SIGTERM, but only after it has restored the terminal.
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(pty.output.ends_with(kLeaveScreen));
  EXPECT_TRUE(pty.restored());
}

TEST(Program, RestoresTheTerminalWhenItCrashes) {
  Pty pty;
  // "!" makes Update call abort; the terminal must be restored before SIGABRT ends the child.
  int status = runInChild(pty, [&pty](pid_t) { pty.type("!"); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(pty.output.ends_with(kLeaveScreen));
  EXPECT_TRUE(pty.restored());
}

}  // namespace
