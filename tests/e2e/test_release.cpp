// The release path end to end: scripts/release makes the next release aimed at the
// devserver, the devserver serves its folder, and `task update` of this version installs it.
// A build that requires signed manifests refuses a manifest or signature that was tampered
// with, and changes nothing. Under wine (TASK_WINDOWS_EXE set) the same runs with task.exe
// and the Windows builds of the two variants.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "devserver/releases.h"
#include "tests/e2e/support/build.h"
#include "tests/e2e/support/fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const char* windowsExecutable() {
  const char* exe = std::getenv("TASK_WINDOWS_EXE");
  return exe != nullptr && *exe ? exe : nullptr;
}

// The Windows build's variant of a program, beside its tests.
std::string windowsVariant(const std::string& name) {
  return (fs::path(windowsExecutable()).parent_path() / "tests" / (name + ".exe")).string();
}

class ReleaseTest : public e2e::Test {
 protected:
  void SetUp() override {
    e2e::Test::SetUp();
    binDir_ = (fs::path(home()).parent_path() / "bin").string();
    fs::create_directory(binDir_);
    releaseDir_ = (fs::path(home()).parent_path() / "release").string();
  }

  // Puts `program` where the update will replace it and runs it from there from now on.
  void install(const std::string& program) {
    exe_ = binDir_ + (windowsExecutable() ? "/task.exe" : "/task");
    fs::copy_file(program, exe_);
    before_ = testfiles::readFile(exe_);
    if (windowsExecutable()) {
      env_ = {{"TASK_WINDOWS_EXE", exe_}};
    } else {
      useProgram(exe_);
    }
  }
  // This version as the suite builds it, or the variant that requires signed manifests.
  std::string thisVersion() const {
    return windowsExecutable() ? windowsExecutable() : e2e::taskBinary();
  }
  std::string signedOnly() const {
    return windowsExecutable() ? windowsVariant("task_signed") : e2e::kSignedTaskBinary;
  }
  std::string next() const {
    return windowsExecutable() ? windowsVariant("task_next") : e2e::kNextTaskBinary;
  }

  // Runs one of the project's scripts; it must succeed.
  void script(const std::string& name, std::vector<std::string> args,
              std::vector<std::string> env = {}) {
    e2e::ProcessSpec spec;
    spec.program = std::string(e2e::kSourceDir) + "/scripts/" + name;
    spec.argv = {spec.program};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home()};
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    spec.cwd = workDir();
    spec.timeout = std::chrono::seconds(60);
    auto outcome = e2e::runPiped(spec);
    ASSERT_EQ(outcome.result.status, 0) << name << ": " << outcome.result.err << outcome.spawnError;
  }

  // Makes the next release with scripts/release, signed with `key`, and lets the devserver
  // serve its folder where the build looks for the manifest.
  void makeNextRelease(const std::string& key = e2e::kReleaseKeyFile) {
    const auto& options = server().options();
    script("release",
           {e2e::kNextVersion, releaseDir_,
            fmt::format("https://{}:{}/task/latest", options.host, options.port)},
           {"TASK_RELEASE_SIGNING_KEY=" + key,
            (windowsExecutable() ? "RELEASE_WINDOWS_EXE=" : "RELEASE_LINUX_EXE=") + next()});
    fs::create_directories(devserver::releasesDir(options));
    for (const auto& entry : fs::directory_iterator(releaseDir_)) {
      if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), served(entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
      }
    }
  }
  std::string served(const std::string& name) {
    return (fs::path(devserver::releasesDir(server().options())) / name).string();
  }

  e2e::RunResult task(std::vector<std::string> args) { return run(std::move(args), "", env_); }

  void expectUpdatedToNext() {
    auto updated = task({"update"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_TRUE(
        updated.out.ends_with(fmt::format("Updated: {} → {}\n", e2e::kVersion, e2e::kNextVersion)))
        << updated.out;
    EXPECT_EQ(testfiles::readFile(exe_), testfiles::readFile(next()));
    EXPECT_EQ(task({"version"}).out, fmt::format("task {}\n", e2e::kNextVersion));
  }

  std::string binDir_;
  std::string releaseDir_;
  std::string exe_;
  std::string before_;
  e2e::Env env_;
};

TEST_F(ReleaseTest, UpdateInstallsTheNextReleaseMadeByTheReleaseScript) {
  install(thisVersion());
  makeNextRelease();
  EXPECT_EQ(task({"version"}).out, fmt::format("task {}\n", e2e::kVersion));
  expectUpdatedToNext();
}

TEST_F(ReleaseTest, ASignedOnlyBuildRefusesWhatTheKeyDidNotSignAndChangesNothing) {
  install(signedOnly());
  const std::string otherKey = workDir() + "/other-key.pem";
  script("release-key", {otherKey});
  makeNextRelease(otherKey);
  const std::string byOtherKey = testfiles::readFile(served("version.json.sig"));
  makeNextRelease();
  const std::string manifest = testfiles::readFile(served("version.json"));
  const std::string sig = testfiles::readFile(served("version.json.sig"));
  std::string flipped = sig;
  flipped[10] = static_cast<char>(flipped[10] ^ 0x20);
  struct Case {
    const char* what;
    std::string manifest;
    std::optional<std::string> sig;  // nullopt: none served
  };
  const Case cases[] = {
      // The same manifest to a JSON reader, but not the bytes that were signed.
      {"manifest tampered", manifest + "\n", sig},
      {"signature tampered", manifest, flipped},
      {"signature missing", manifest, std::nullopt},
      {"signed by another key", manifest, byOtherKey},
  };
  for (const auto& c : cases) {
    std::ofstream(served("version.json"), std::ios::binary | std::ios::trunc) << c.manifest;
    fs::remove(served("version.json.sig"));
    if (c.sig) {
      std::ofstream(served("version.json.sig"), std::ios::binary) << *c.sig;
    }
    auto refused = task({"update"});
    EXPECT_EQ(refused.status, 1) << c.what;
    EXPECT_EQ(refused.err,
              "Error: Failed to parse version info: the manifest's signature is missing or wrong\n")
        << c.what;
    EXPECT_EQ(testfiles::readFile(exe_), before_) << c.what;
    EXPECT_EQ(testfiles::namesIn(binDir_), std::vector<std::string>{fs::path(exe_).filename()})
        << c.what;
    EXPECT_EQ(task({"version"}).out, fmt::format("task {}\n", e2e::kVersion)) << c.what;
    // The daily check takes it for no manifest too: no notice, nothing cached.
    const std::string config = readConfig();
    auto checked = task({"help"});
    EXPECT_EQ(checked.err, "") << c.what;
    EXPECT_EQ(readConfig(), config) << c.what;
  }

  std::ofstream(served("version.json"), std::ios::binary | std::ios::trunc) << manifest;
  std::ofstream(served("version.json.sig"), std::ios::binary | std::ios::trunc) << sig;
  expectUpdatedToNext();
}

}  // namespace
