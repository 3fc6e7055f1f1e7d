// The daily update check and its notice, `task version`, and `task update` installing a
// release from the devserver. Every test runs a copy of the built binary in a directory of
// its own, with a temporary directory of its own, so replacing it touches nothing else.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "cli/internal/config/config.h"
#include "cli/internal/platform/releasekey.h"
#include "devserver/releases.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kManifestPath = "/task/latest/version.json";
constexpr int64_t kDay = 86400;

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A version newer than the build's: its first number plus one.
std::string newerVersion() {
  const std::string current = e2e::kVersion;
  const size_t dot = current.find('.');
  return std::to_string(std::stoi(current.substr(0, dot)) + 1) +
         (dot == std::string::npos ? "" : current.substr(dot));
}

std::string notice(const std::string& latest) {
  return fmt::format("\nUpdate available: {} → {} — run \"task update\" to upgrade\n",
                     e2e::kVersion, latest);
}

class UpdatesTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    binDir_ = (fs::path(home()).parent_path() / "bin").string();
    fs::create_directory(binDir_);
    exe_ = binDir_ + "/task";
    fs::copy_file(e2e::taskBinary(), exe_);
    original_ = inodeOf(exe_);
    useProgram(exe_);
  }

  static ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  void setUpdateCache(int64_t lastCheck, const std::string& version) {
    config::Config record;
    record.UpdateLastCheck = lastCheck;
    record.UpdateLatestVersion = version;
    writeConfig(config::encode(record));
  }

  int requestsFor(const std::string& path) {
    auto all = server().requests();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; }));
  }
  int manifestFetches() { return requestsFor(kManifestPath); }
  int requestsUnder(const std::string& prefix) {
    auto all = server().requests();
    return static_cast<int>(std::count_if(
        all.begin(), all.end(), [&](const auto& r) { return r.path.starts_with(prefix); }));
  }

  // Publishes a release whose executable is `size` bytes of a recognisable script.
  devserver::PublishedRelease publish(const std::string& version, size_t size = 4096) {
    std::string body = fmt::format("#!/bin/sh\necho task {}\n", version);
    body.resize(std::max(size, body.size()), '#');
    const std::string file = workDir() + "/release-" + version;
    std::ofstream(file, std::ios::binary) << body;
    published_ = body;
    return devserver::publishRelease(server().options(), version, file);
  }

  // Serves this manifest once, in place of the published one.
  void scriptManifest(const json& manifest) {
    server().scriptReply(kManifestPath, 200, manifest.dump());
  }

  // The very file that was there before the test, no ".old" beside it, and no temporary file
  // left behind.
  void expectNothingInstalled() {
    EXPECT_EQ(inodeOf(exe_), original_);
    EXPECT_EQ(testfiles::namesIn(binDir_), std::vector<std::string>{"task"});
    EXPECT_TRUE(testfiles::namesIn(tmpDir()).empty());
  }

  std::string binDir_;
  std::string exe_;
  ino_t original_ = 0;
  std::string published_;
};

TEST_F(UpdatesTest, NoticeFollowsASuccessfulCommandOnlyWhenTheCachedVersionIsNewer) {
  struct Case {
    std::string cached;
    std::string wantErr;
  };
  const Case cases[] = {
      {newerVersion(), notice(newerVersion())},
      {e2e::kVersion, ""},
      {"", ""},
  };
  // A handler that returns an error, and one that ends the process itself.
  const std::vector<std::vector<std::string>> failing = {{"help", "no-such-topic"}, {"show", "1"}};
  for (const auto& c : cases) {
    setUpdateCache(unixNow(), c.cached);
    auto ok = run({"help"});
    EXPECT_EQ(ok.status, 0) << c.cached;
    EXPECT_EQ(ok.err, c.wantErr) << c.cached;
    for (const auto& args : failing) {
      auto failed = run(args);
      EXPECT_EQ(failed.status, 1) << c.cached << " " << args[0];
      EXPECT_EQ(failed.err.find("Update available"), std::string::npos) << failed.err;
    }
  }
  EXPECT_EQ(manifestFetches(), 0);
}

TEST_F(UpdatesTest, FetchesTheManifestOnlyWhenTheCacheIsMoreThanADayOld) {
  publish(newerVersion());
  // Exactly a day old: the run must finish within the second the cache was written in, or
  // the cache would be a second older by then; a run that straddles a second is repeated.
  bool checked = false;
  for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
    std::this_thread::sleep_until(
        std::chrono::system_clock::time_point(std::chrono::seconds(unixNow() + 1)));
    server().clearRequests();
    const int64_t written = unixNow();
    setUpdateCache(written - kDay, e2e::kVersion);
    auto result = run({"help"});
    checked = unixNow() == written;
    if (checked) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(manifestFetches(), 0);
      EXPECT_EQ(readConfigJson()["update_last_check"], written - kDay);
    }
  }
  EXPECT_TRUE(checked) << "no run finished within the second it started in";

  const int64_t before = unixNow();
  setUpdateCache(before - kDay - 1, e2e::kVersion);
  auto result = run({"help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, notice(newerVersion()));
  EXPECT_EQ(manifestFetches(), 1);
  auto cfg = readConfigJson();
  EXPECT_EQ(cfg["update_latest_version"], newerVersion());
  EXPECT_GE(cfg["update_last_check"].get<int64_t>(), before);
  EXPECT_LE(cfg["update_last_check"].get<int64_t>(), unixNow());
}

TEST_F(UpdatesTest, AManifestThatIsNotOneIsIgnoredSilentlyAndFetchedAgainNextTime) {
  setUpdateCache(unixNow() - 2 * kDay, newerVersion());
  const std::string before = readConfig();
  server().scriptReply(kManifestPath, 404, "<html><body><h1>Not Found</h1></body></html>",
                       "text/html");
  auto first = run({"help"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(readConfig(), before);
  // Nothing is published: the devserver answers with its own 404 page.
  auto second = run({"help"});
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(readConfig(), before);
  EXPECT_EQ(manifestFetches(), 2);
  // JSON no manifest is made of: a number beyond a double (which ended the process with an
  // uncaught exception) and a million nested lists (which overflowed the stack).
  for (const std::string& body : {std::string(R"({"version":"9.0.0","n":1e400})"),
                                  R"({"version":"9.0.0","x":)" + std::string(1000000, '[') +
                                      std::string(1000000, ']') + "}"}) {
    server().scriptReply(kManifestPath, 200, body);
    auto r = run({"help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readConfig(), before);
  }
}

TEST_F(UpdatesTest, ASlowManifestHoldsTheCommandUpForAboutThreeSecondsAtMost) {
  auto timed = [this](std::vector<std::string> args) {
    const auto start = std::chrono::steady_clock::now();
    auto result = run(std::move(args));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    return std::chrono::steady_clock::now() - start;
  };
  publish(newerVersion());
  server().setDelay(kManifestPath, std::chrono::seconds(5));
  // What starting the program costs here, checking nothing.
  const auto baseline = timed({"version"});
  const auto elapsed = timed({"help"});
  EXPECT_EQ(manifestFetches(), 1);
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
  EXPECT_LT(elapsed - baseline, std::chrono::milliseconds(3500));
  EXPECT_EQ(readConfig(), "");
}

// `board` and the root need a terminal: with a pipe for input they stop before the board
// starts, so any manifest request would be the pre-run check's.
TEST_F(UpdatesTest, ExemptCommandsNeverFetchTheManifestBeforeRunning) {
  publish(e2e::kVersion);
  const std::vector<std::vector<std::string>> exempt = {
      {"version"}, {"serve"}, {"completion", "bash"}, {"board"}, {}};
  for (const auto& args : exempt) {
    run(args);
    EXPECT_EQ(manifestFetches(), 0) << (args.empty() ? "task" : args[0]);
  }
  auto version = run({"version"});
  EXPECT_EQ(version.out, fmt::format("task {}\n", e2e::kVersion));
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
  // `update` fetches the manifest itself, once.
  run({"update"});
  EXPECT_EQ(manifestFetches(), 1);
}

TEST_F(UpdatesTest, UpdateInstallsTheNewerRelease) {
  const size_t size = 1572864;  // 1.5 MiB, several pieces
  auto release = publish(newerVersion(), size);
  const int64_t before = unixNow();
  auto result = run({"update"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string full;
  for (int i = 0; i < 30; ++i) {
    full += "█";
  }
  EXPECT_TRUE(result.out.starts_with(
      fmt::format("Checking for updates...\nDownloading {}...\n\r  ", newerVersion())))
      << result.out.substr(0, 200);
  EXPECT_TRUE(result.out.ends_with(fmt::format("\r  {} 1.5/1.5 MB (100%)\nUpdated: {} → {}\n", full,
                                               e2e::kVersion, newerVersion())))
      << result.out.substr(result.out.size() - std::min<size_t>(result.out.size(), 200));

  EXPECT_EQ(testfiles::readFile(exe_), published_);
  struct stat st {};
  ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(inodeOf(exe_ + ".old"), original_);
  EXPECT_EQ(testfiles::namesIn(binDir_), (std::vector<std::string>{"task", "task.old"}));
  EXPECT_TRUE(testfiles::namesIn(tmpDir()).empty());
  EXPECT_EQ(requestsFor(release.url.substr(release.url.find("/task/releases/"))), 1);
  auto cfg = readConfigJson();
  EXPECT_EQ(cfg["update_latest_version"], newerVersion());
  EXPECT_GE(cfg["update_last_check"].get<int64_t>(), before);
  // The installed file is the one that runs next time.
  auto next = run({"anything"});
  EXPECT_EQ(next.out, fmt::format("task {}\n", newerVersion()));
}

// The temporary directory often lies on a file system of its own, out of reach of a rename.
TEST_F(UpdatesTest, UpdateInstallsFromATemporaryDirectoryOnAnotherFileSystem) {
  struct stat shm {
  }, here{};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(binDir_.c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system other than " << binDir_;
  }
  std::string tmp = "/dev/shm/task-e2e-tmp-XXXXXX";
  ASSERT_NE(::mkdtemp(tmp.data()), nullptr);
  publish(newerVersion(), 4 << 20);
  // What happens in the executable's directory, in order.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, binDir_.c_str(), IN_CLOSE_WRITE | IN_MOVED_FROM), 0);
  auto result = run({"update"}, "", {{"TMPDIR", tmp}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testfiles::readFile(exe_), published_);
  EXPECT_EQ(::stat(exe_.c_str(), &here), 0);
  EXPECT_EQ(here.st_mode & 0777, 0755u);
  EXPECT_EQ(testfiles::namesIn(binDir_), (std::vector<std::string>{"task", "task.old"}));
  EXPECT_TRUE(testfiles::namesIn(tmp).empty());
  fs::remove_all(tmp);

  // The new file was written in full beside the executable before the executable was moved
  // aside, so that only two renames in a row separate the old file from the new one.
  std::vector<std::string> events;
  alignas(inotify_event) char buf[65536];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
    for (char* at = buf; at < buf + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len > 0 ? event->name : "";
      const bool staged = name.starts_with("task-update-");
      events.push_back(std::string((event->mask & IN_CLOSE_WRITE) ? "written " : "moved ") +
                       (staged ? "staged" : name));
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(events, (std::vector<std::string>{"written staged", "moved task", "moved staged"}));
}

TEST_F(UpdatesTest, UpdateInstallsFromTheTopLevelEntryWhenThePlatformHasNone) {
  auto release = publish(newerVersion());
  scriptManifest({{"version", newerVersion()},
                  {"binaries", {{"plan9-mips", {{"url", "https://127.0.0.1:1/x"}}}}},
                  {"url", release.url},
                  {"sha256", release.sha256}});
  auto result = run({"update"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testfiles::readFile(exe_), published_);
}

TEST_F(UpdatesTest, UpdateRefusesAReleaseThatIsNotServedOverHttps) {
  auto release = publish(newerVersion());
  const std::string rest = release.url.substr(std::string("https://").size());
  for (const char* scheme : {"http://", "HTTPS://", "ftp://"}) {
    scriptManifest({{"version", newerVersion()},
                    {"binaries",
                     {{std::string(platform::kReleasePlatform),
                       {{"url", scheme + rest}, {"sha256", release.sha256}}}}}});
    auto result = run({"update"});
    EXPECT_EQ(result.status, 1) << scheme;
    EXPECT_EQ(result.out, "Checking for updates...\n") << scheme;
    EXPECT_EQ(result.err, "Error: Refusing to download from non-HTTPS URL\n") << scheme;
  }
  EXPECT_EQ(requestsUnder("/task/releases/"), 0);
  expectNothingInstalled();
}

TEST_F(UpdatesTest, UpdateRefusesADownloadWhoseChecksumDiffers) {
  auto release = publish(newerVersion());
  std::string upper = release.sha256;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  struct Case {
    const char* what;
    std::string url;
    json sha256;
  };
  const Case cases[] = {
      {"another digest", release.url, std::string(64, 'a')},
      {"capitals", release.url, upper},
      {"no checksum", release.url, nullptr},
      {"an error page", release.url + "-missing", release.sha256},
  };
  for (const auto& c : cases) {
    json entry = {{"url", c.url}};
    if (!c.sha256.is_null()) {
      entry["sha256"] = c.sha256;
    }
    scriptManifest({{"version", newerVersion()},
                    {"binaries", {{std::string(platform::kReleasePlatform), entry}}}});
    auto result = run({"update"});
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, "Error: Checksum mismatch — download corrupted\n") << c.what;
    expectNothingInstalled();
  }
  EXPECT_EQ(requestsFor(release.url.substr(release.url.find("/task/releases/"))), 3);
}

// A release larger than any build is refused as soon as its reply says so, before it fills the
// temporary directory: nothing is kept and the executable stays.
TEST_F(UpdatesTest, UpdateRefusesAReleaseLargerThanAnyBuild) {
  auto release = publish(newerVersion());
  const std::string path = release.url.substr(release.url.find("/task/releases/"));
  server().scriptReply(path, {.status = 200,
                              .body = "#!/bin/sh\n",
                              .contentType = "application/octet-stream",
                              .filler = int64_t{1} << 40});
  auto result = run({"update"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            fmt::format("Checking for updates...\nDownloading {}...\n", newerVersion()));
  EXPECT_EQ(result.err, "Error: Download failed: the release is larger than 512 MiB\n");
  expectNothingInstalled();
  EXPECT_EQ(requestsFor(path), 1);
}

TEST_F(UpdatesTest, UpdateFailsOnAManifestItCannotUse) {
  struct Case {
    std::string body;
    std::string wantErr;
  };
  const Case cases[] = {
      {"<html><body>Bad Gateway</body></html>", "Error: Failed to parse version info: "},
      {R"({"version": ")" + newerVersion() + R"(", "binaries": {)",
       "Error: Failed to parse version info: "},
      {R"({"version": 1})", "Error: Failed to parse version info: "},
      {R"({"version": ")" + newerVersion() + R"("})",
       fmt::format("Error: No binary available for {}\n", platform::kReleasePlatform)},
  };
  for (const auto& c : cases) {
    server().scriptReply(kManifestPath, 200, c.body);
    auto result = run({"update"});
    EXPECT_EQ(result.status, 1) << c.body;
    EXPECT_TRUE(result.err.starts_with(c.wantErr)) << c.body << " -> " << result.err;
  }
  expectNothingInstalled();
}

TEST_F(UpdatesTest, UpdateReportsAlreadyUpToDateAndRemembersTheFetchedVersion) {
  for (const std::string& version : {std::string(e2e::kVersion), std::string("0.0.0")}) {
    publish(version);
    const int64_t before = unixNow();
    auto result = run({"update"});
    EXPECT_EQ(result.status, 0) << version;
    EXPECT_EQ(result.out,
              fmt::format("Checking for updates...\nAlready up to date ({})\n", e2e::kVersion));
    EXPECT_EQ(result.err, "");
    auto cfg = readConfigJson();
    EXPECT_EQ(cfg["update_latest_version"], version);
    EXPECT_GE(cfg["update_last_check"].get<int64_t>(), before);
  }
  EXPECT_EQ(requestsUnder("/task/releases/"), 0);
  expectNothingInstalled();
}

// A directory in the way of the ".old" name cannot be removed, nor renamed over.
TEST_F(UpdatesTest, UpdateLeavesTheExecutableWhenItCannotBeMovedAside) {
  publish(newerVersion());
  fs::create_directories(exe_ + ".old/in-use");
  auto result = run({"update"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with(
      fmt::format("Error: Failed to rename current binary: rename {} {}.old: ", exe_, exe_)))
      << result.err;
  EXPECT_EQ(inodeOf(exe_), original_);
  EXPECT_EQ(testfiles::namesIn(binDir_), (std::vector<std::string>{"task", "task.old"}));
  EXPECT_TRUE(testfiles::namesIn(tmpDir()).empty());
}

TEST_F(UpdatesTest, UpdateLeavesTheExecutableWhenItsDirectoryIsReadOnly) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write into a read-only directory";
  }
  publish(newerVersion());
  ::chmod(binDir_.c_str(), 0555);
  auto result = run({"update"});
  ::chmod(binDir_.c_str(), 0755);
  EXPECT_EQ(result.status, 1);
  // The new file is copied beside the executable before the executable is touched.
  EXPECT_TRUE(result.err.starts_with("Error: Failed to install new binary: open " + binDir_))
      << result.err;
  expectNothingInstalled();
}

}  // namespace
