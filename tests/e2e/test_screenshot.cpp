// task screenshot: the capture programs are stand-in scripts on a PATH that holds nothing else.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <fmt/format.h>

#include "tests/e2e/support/attachments.h"
#include "tests/e2e/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::writeFile;
using nlohmann::json;

// The exact message the command gives when no capture method is found; tests check it as the
// prefix of stderr after "Error: screenshot failed: ".
constexpr const char* kNoTool =
    "no screenshot tool found. Install one of: gnome-screenshot, scrot, grim+slurp, spectacle, "
    "imagemagick";
// The line the gdbus script logs when the command checks for the desktop portal; it appears only
// in tests that install a gdbus script.
constexpr const char* kProbe =
    "gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path "
    "/org/freedesktop/portal/desktop";
// Prefix of the logged portal Screenshot call; tests append the options dictionary. The logger
// writes a space before every argument, so the doubled space in the expected lines stands for an
// empty argument before the options.
constexpr const char* kPortalCall =
    "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path "
    "/org/freedesktop/portal/desktop --method org.freedesktop.portal.Screenshot.Screenshot ";

// Shell snippets for the stand-ins' behaviour once their command line is logged.
constexpr const char* kWritesPicture =
    "for a in \"$@\"; do case \"$a\" in *.png) target=\"$a\";; esac; done\n"
    "printf 'picture from %s' \"$(basename \"$0\")\" > \"$target\"\n";
// Exits successfully without creating the target, so the command must notice the missing file
// itself.
constexpr const char* kWritesNothing = "exit 0\n";
// Creates a zero-byte file at every .png argument, which the command must report the same way as a
// missing file.
constexpr const char* kWritesEmpty =
    "for a in \"$@\"; do case \"$a\" in *.png) : > \"$a\";; esac; done\n";

// Each test gets a signed-in account, a fresh task and an empty bin directory under home that
// becomes the whole PATH of the command, so only scripts written by tool() can be found.
class ScreenshotTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    // The key is kept for the direct service calls in attachments() and attachedPicture().
    key_ = signIn();
    task_ = e2e::addTask(key_, "Bug with the dialog");
    // An empty ID means the task was not created; stopping here keeps later failures from pointing
    // at the screenshot code.
    ASSERT_FALSE(task_.empty());
    bin_ = (fs::path(home()) / "bin").string();
    log_ = (fs::path(home()) / "calls.log").string();
    // The directory must exist before tool() writes scripts into it; tests that reset it recreate
    // it the same way.
    fs::create_directory(bin_);
  }

  // A stand-in program: logs its name and arguments (the target written as TARGET), then
  // runs `body`.
  void tool(const std::string& name, const std::string& body) {
    // Scripts land in bin_, the only PATH entry shoot() gives the command.
    std::string path = (fs::path(bin_) / name).string();
    // The braces group the logging so one redirect appends the whole line; any argument matching
    // the temporary capture name is logged as TARGET, so lines compare equal despite timestamped
    // names. PATH is reset afterwards so the body can still reach basename and touch. The name and
    // log path sit inside single quotes and must not contain one; the doubled braces are fmt
    // escapes.
    writeFile(path, fmt::format("#!/bin/sh\n"
                                "{{ printf '%s' '{}'\n"
                                "  for a in \"$@\"; do case \"$a\" in\n"
                                "    */task-screenshot-*.png) printf ' TARGET';;\n"
                                "    *) printf ' %s' \"$a\";;\n"
                                "  esac; done; printf '\\n'; }} >> '{}'\n"
                                "PATH=/usr/bin:/bin\n"
                                "{}",
                                name, log_, body));
    ::chmod(path.c_str(), 0755);
  }

  // The portal stand-in: the probe answers with `probeStatus`, the call runs `callBody`.
  void portal(int probeStatus, const std::string& callBody) {
    // The probe is told apart by its first argument "introspect": exit status 0 reports the portal
    // as available, anything else as absent. Every other call, such as the Screenshot method, runs
    // callBody.
    tool("gdbus",
         fmt::format("if [ \"$1\" = introspect ]; then exit {}; fi\n{}", probeStatus, callBody));
  }

  // Runs `screenshot <task> <flags>` with empty input; PATH is always overwritten with bin_, even
  // when the caller's env sets it.
  e2e::RunResult shoot(std::vector<std::string> flags = {}, e2e::Env env = {}) {
    std::vector<std::string> args = {"screenshot", task_};
    args.insert(args.end(), flags.begin(), flags.end());
    env["PATH"] = bin_;
    return run(args, "", env);
  }

  // One line per program call in the order they ran, collected across every script since the last
  // clearCalls().
  std::string calls() const { return readFile(log_); }

  // A reply that is not an object gives an empty array, so size checks fail instead of throwing.
  json attachments() {
    json list = e2e::actionData("file.list", {{"task_id", task_}}, key_);
    return list.is_object() ? list["files"] : json::array();
  }

  // The one attachment's bytes, after checking its name and type.
  std::string attachedPicture() {
    json list = attachments();
    // Anything but exactly one attachment fails the test and returns an empty string, which then
    // also fails the content comparison.
    if (list.size() != 1) {
      ADD_FAILURE() << "attachments: " << list.dump();
      return "";
    }
    // The name must be task-screenshot- followed by eight digits, a dash, six digits and .png.
    EXPECT_TRUE(std::regex_match(list[0].value("filename", ""),
                                 std::regex(R"(task-screenshot-\d{8}-\d{6}\.png)")))
        << list[0];
    EXPECT_EQ(list[0]["content_type"], "image/png");
    // Reads the stored bytes back from the service, so the comparison covers the whole upload
    // path.
    return e2e::storedContent(key_, task_, list[0]["file_id"]);
  }

  // Removing the log lets the next calls() show only the next run.
  void clearCalls() { fs::remove(log_); }

  // API key of the signed-in account.
  std::string key_;
  // ID of the task every shoot() targets.
  std::string task_;
  // Directory holding the scripts; also the entire PATH of the command.
  std::string bin_;
  // Log file all scripts append to.
  std::string log_;
};

TEST_F(ScreenshotTest, CapturesUploadsAndRemovesTheTemporaryFile) {
  // 18 bytes is the length of "picture from scrot", which the expected output below names.
  tool("scrot", kWritesPicture);
  auto r = shoot();
  ASSERT_EQ(r.status, 0) << r.err;
  json list = attachments();
  ASSERT_EQ(list.size(), 1u);
  std::string name = list[0]["filename"];
  EXPECT_EQ(r.out, fmt::format("Taking screenshot...\nUploading {} (18 B)...\nUploaded: {} ({})\n",
                               name, name, list[0]["file_id"].get<std::string>()));
  // The date part of the name is compared in UTC, as gmtime gives it.
  char today[16];
  std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y%m%d", std::gmtime(&now));
  EXPECT_TRUE(name.starts_with(fmt::format("task-screenshot-{}-", today))) << name;
  EXPECT_EQ(attachedPicture(), "picture from scrot");
  // The temporary capture file is removed once uploaded.
  EXPECT_TRUE(fs::is_empty(tmpDir()));
}

// The connection the update check left open for later calls is not handed down to the
// capture program.
TEST_F(ScreenshotTest, TheCaptureProgramInheritsNoConnection) {
  // The descriptor list is written under home, apart from the temporary directory.
  const std::string fds = (fs::path(home()) / "fds.txt").string();
  // $$ is the shell running the script, which is the capture program itself; readlink names what
  // each of its descriptors points at.
  tool("scrot", fmt::format("for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '{}'\n{}", fds,
                            kWritesPicture));
  auto r = shoot();
  ASSERT_EQ(r.status, 0) << r.err;
  auto requests = server().requests();
  // The update check must really have reached the server, or the missing socket below would prove
  // nothing.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const auto& r) { return r.path == "/task/latest/version.json"; }));
  const std::string open = readFile(fds);
  // Standard descriptors still point somewhere, at /dev/null, while no socket is inherited.
  EXPECT_NE(open.find("/dev/null"), std::string::npos) << open;
  EXPECT_EQ(open.find("socket:"), std::string::npos) << open;
}

TEST_F(ScreenshotTest, TheFirstInstalledMethodIsUsed) {
  const std::vector<std::string> chain = {"gnome-screenshot", "spectacle", "grim", "scrot",
                                          "import"};
  // Expected first logged call per tool in the same order as chain; grim's first call is slurp,
  // because area selection runs before the capture.
  const std::vector<std::string> firstCall = {"gnome-screenshot -f TARGET -a",
                                              "spectacle -b -n -o TARGET -r", "slurp",
                                              "scrot -s TARGET", "import TARGET"};
  // A probe exit status of 1 makes the portal unavailable, so every run falls back to the
  // installed tools.
  portal(1, kWritesPicture);
  // slurp alone is not a capture method; it only supplies grim's area.
  tool("slurp", "printf '1,2 3x4\\n'\n");
  for (const auto& name : chain) {
    tool(name, kWritesPicture);
  }
  // Each round removes the tool it just used, so the next one in the chain becomes the first
  // installed.
  for (size_t i = 0; i < chain.size(); ++i) {
    clearCalls();
    auto r = shoot();
    EXPECT_EQ(r.status, 0) << chain[i] << r.err;
    std::string log = calls();
    // Each log starts with the probe and then the chosen tool; starts_with allows grim's second
    // line.
    EXPECT_TRUE(log.starts_with(fmt::format("{}\n{}\n", kProbe, firstCall[i]))) << log;
    fs::remove(fs::path(bin_) / chain[i]);
  }
  clearCalls();
  // With every capture tool gone only gdbus and slurp remain, so no method is found.
  auto none = shoot();
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Taking screenshot...\n");
  // Only the probe ran: nothing else was tried after the portal failed.
  EXPECT_EQ(calls(), fmt::format("{}\n", kProbe));
  EXPECT_TRUE(none.err.starts_with(fmt::format("Error: screenshot failed: {}\n", kNoTool)))
      << none.err;
}

// With one tool installed at a time and no gdbus, the log holds only that tool's line. Per the
// table, --full wins over --window for scrot, while grim and import take the same command for
// --window as for --full and the default respectively.
TEST_F(ScreenshotTest, EachToolGetsTheCommandLineOfTheMode) {
  const struct {
    std::string tool;
    std::vector<std::string> flags;
    std::string call;
  } cases[] = {
      {"gnome-screenshot", {}, "gnome-screenshot -f TARGET -a"},
      {"gnome-screenshot", {"--full"}, "gnome-screenshot -f TARGET"},
      {"gnome-screenshot", {"-w"}, "gnome-screenshot -f TARGET -w"},
      {"spectacle", {}, "spectacle -b -n -o TARGET -r"},
      {"spectacle", {"-f"}, "spectacle -b -n -o TARGET"},
      {"spectacle", {"--window"}, "spectacle -b -n -o TARGET -a"},
      {"grim", {"--full"}, "grim TARGET"},
      {"grim", {"--window"}, "grim TARGET"},
      {"scrot", {}, "scrot -s TARGET"},
      {"scrot", {"--full"}, "scrot TARGET"},
      {"scrot", {"--window"}, "scrot -u TARGET"},
      {"scrot", {"--full", "--window"}, "scrot TARGET"},
      {"import", {}, "import TARGET"},
      {"import", {"--full"}, "import -window root TARGET"},
      {"import", {"--window"}, "import TARGET"},
  };
  for (const auto& c : cases) {
    // A fresh bin per case leaves only this case's tool installed.
    fs::remove_all(bin_);
    fs::create_directory(bin_);
    clearCalls();
    tool(c.tool, kWritesPicture);
    auto r = shoot(c.flags);
    EXPECT_EQ(r.status, 0) << c.call << r.err;
    // The whole log is compared, so no probe and no second call may appear.
    EXPECT_EQ(calls(), c.call + "\n");
  }
}

TEST_F(ScreenshotTest, GrimSelectsTheAreaWithSlurp) {
  tool("grim", kWritesPicture);
  // The geometry is printed as one line, which the command passes on to grim.
  tool("slurp", "printf '10,20 300x400\\n'\n");
  auto r = shoot();
  EXPECT_EQ(r.status, 0) << r.err;
  // The geometry arrives as one argument after -g; the space inside it makes the log look like
  // two.
  EXPECT_EQ(calls(), "slurp\ngrim -g 10,20 300x400 TARGET\n");
  EXPECT_EQ(attachedPicture(), "picture from grim");
}

TEST_F(ScreenshotTest, CaptureFailuresEndTheCommandAndLeaveNothingBehind) {
  const struct {
    std::vector<std::pair<std::string, std::string>> tools;
    std::vector<std::string> flags;
    std::string error;
  } cases[] = {
      {{{"grim", kWritesPicture}, {"scrot", kWritesPicture}},
       {},
       "screenshot failed: grim found but slurp is required for area selection — install slurp "
       "or use --full"},
      {{{"grim", kWritesPicture}, {"slurp", "exit 1\n"}},
       {},
       "screenshot failed: area selection cancelled"},
      {{{"scrot", "exit 3\n"}}, {}, "screenshot failed: exit status 3"},
      {{{"scrot", kWritesNothing}}, {}, "screenshot was cancelled or empty"},
      {{{"import", kWritesEmpty}}, {"--full"}, "screenshot was cancelled or empty"},
      {{{"gdbus", "if [ \"$1\" = introspect ]; then exit 0; fi\nexit 4\n"}},
       {},
       "screenshot failed: GNOME screenshot portal failed: exit status 4"},
  };
  for (const auto& c : cases) {
    fs::remove_all(bin_);
    fs::create_directory(bin_);
    for (const auto& [name, body] : c.tools) {
      tool(name, body);
    }
    auto r = shoot(c.flags);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_TRUE(r.err.starts_with("Error: " + c.error + "\n")) << r.err;
    // Each failing case must also leave the temporary directory empty.
    EXPECT_TRUE(fs::is_empty(tmpDir())) << c.error;
  }
  // After all cases nothing was attached and no upload was ever started.
  EXPECT_TRUE(attachments().empty());
  EXPECT_TRUE(server().actionCalls("file.upload").empty());
}

TEST_F(ScreenshotTest, AFailedUploadAlsoRemovesTheTemporaryFile) {
  tool("scrot", kWritesPicture);
  // The capture works, then the upload to an unknown task fails; run() is used directly because
  // shoot() always targets task_.
  auto r = run({"screenshot", "no-such-task"}, "", {{"PATH", bin_}});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Error: Task not found\n")) << r.err;
  // The temporary capture is removed on this failure path as well.
  EXPECT_TRUE(fs::is_empty(tmpDir()));
}

TEST_F(ScreenshotTest, ThePortalsFileURIIsCopied) {
  // The name contains a space, so the command has to take the URI path whole.
  std::string saved = (fs::path(home()) / "Portal Shot.png").string();
  writeFile(saved, "picture from the portal");
  portal(0, fmt::format("printf \"(<{{'uri': <'file://%s'>}}>,)\\n\" '{}'\n", saved));
  auto r = shoot({"--full"});
  EXPECT_EQ(r.status, 0) << r.err;
  // --full asks the portal for a non-interactive capture; the doubled space is the empty argument
  // before the options.
  EXPECT_EQ(calls(), fmt::format("{}\n{} {{'interactive': <false>}}\n", kProbe, kPortalCall));
  EXPECT_EQ(attachedPicture(), "picture from the portal");
  // The portal's own file is copied, not moved: it stays where it was.
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(fs::is_empty(tmpDir()));
}

// Without a file URI the portal saves on its own; the newest new PNG in the folder is taken.
TEST_F(ScreenshotTest, ThePortalsFolderIsWatchedForTheNewestNewPicture) {
  // Without XDG_PICTURES_DIR the folder is Pictures/Screenshots under home; with it, Screenshots
  // under that directory.
  const struct {
    e2e::Env env;
    std::string folder;
  } cases[] = {
      {{}, (fs::path(home()) / "Pictures" / "Screenshots").string()},
      {{{"XDG_PICTURES_DIR", home() + "/Bilder"}},
       (fs::path(home()) / "Bilder" / "Screenshots").string()},
  };
  for (const auto& c : cases) {
    // Clearing earlier attachments keeps attachedPicture() at exactly one file per case.
    server().db().execute("DELETE FROM files");
    fs::create_directories(c.folder);
    // Written before the call, so although its name sorts late it is not new.
    writeFile(c.folder + "/zz-already-there.png", "old picture");
    clearCalls();
    // The reply carries only a request object path, with no uri, so the command must find the
    // picture in the folder; zzz.txt is not a PNG and zz-stale.png is set to an old time.
    portal(0, fmt::format(
                  "cd '{}'\n"
                  "printf 'new b' > b.png\n"
                  "printf 'new a' > a.PNG\n"
                  "printf 'not a picture' > zzz.txt\n"
                  "printf 'stale' > zz-stale.png\n"
                  "touch -d '2001-01-01 00:00' zz-stale.png\n"
                  "printf \"(objectpath '/org/freedesktop/portal/desktop/request/1_7/t',)\\n\"\n",
                  c.folder));
    auto r = shoot({}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    // Interactive mode prints an extra line asking to select the area.
    EXPECT_TRUE(r.out.starts_with("Taking screenshot...\nSelect area in the screenshot tool...\n"))
        << r.out;
    EXPECT_EQ(calls(), fmt::format("{}\n{} {{'interactive': <true>}}\n", kProbe, kPortalCall));
    // Of the files the reply created, b.png is the one expected.
    EXPECT_EQ(attachedPicture(), "new b") << c.folder;
    // The picture is uploaded from the folder and left there.
    EXPECT_TRUE(fs::exists(c.folder + "/b.png"));
    EXPECT_TRUE(fs::is_empty(tmpDir()));
  }
}

}  // namespace
