/*
 * Exercises the on-disk side of the configuration, with HOME pointed at a fresh temporary
 * directory for each test. loadFromDisk reads and decodes the file. Load hands out one shared
 * record. Save writes the file and updates that shared record only when it succeeds. The editing
 * helpers that take fileStore() are checked through the bytes they leave on disk. Every test
 * relies on the fixture resetting the shared record before and after it runs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/internal/config/config.h"
#include "tests/support/files.h"
#include "tests/unit/config_support.h"

namespace fs = std::filesystem;

namespace {

using configtest::signedIn;

// Each test gets its own home directory and starts from an empty shared record.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X's in place, so tmpl holds the created directory's path
    // afterwards.
    char tmpl[] = "/tmp/task-config-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    if (const char* old = getenv("HOME")) {
      oldHome_ = old;
    }
    setenv("HOME", home_.c_str(), 1);
    // Load returns a reference to the shared record, and assigning an empty record keeps a value
    // saved by an earlier test out of this one.
    config::Load() = config::Config{};
  }

  void TearDown() override {
    // The shared record is reset again and HOME is restored before the temporary home and
    // everything written under it is deleted.
    config::Load() = config::Config{};
    setenv("HOME", oldHome_.c_str(), 1);
    fs::remove_all(home_);
  }

  // This is the path the code under test is expected to use, rebuilt from home_ so it follows the
  // HOME set in SetUp.
  std::string dir() const { return home_ + "/.config/varnow"; }
  std::string file() const { return dir() + "/config.json"; }

  std::string readBytes() const { return testfiles::readFile(file()); }

  void writeBytes(const std::string& content) const {
    fs::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << content;
  }

  // It uses EXPECT rather than ASSERT because the function returns a value. A failed stat leaves
  // st zeroed, so the mode read is 0.
  static unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Only the permission bits are kept. For example, a file mode of 0100600 gives 0600.
    return st.st_mode & 0777;
  }

  // File names come in whatever order the directory yields, and tests compare against a single
  // entry, so the order never matters.
  std::vector<std::string> dirEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::string home_;
  std::string oldHome_;
};

// Each content is written over the same file and must load as an empty record. The cases are:
// wrong value types, a fraction, an out-of-range count, a number too big for a double, a
// non-object, trailing text, empty text, and nesting of 1<<20 levels. Any one bad field empties
// the whole load, even when the other fields were fine.
TEST_F(ConfigTest, WrongShapesLoadAsAnEmptyRecord) {
  const std::vector<std::string> contents = {
      R"({"email": 5, "api_key": "k"})",
      R"({"api_key": "k", "handle": true})",
      R"({"api_key": "k", "update_last_check": "17"})",
      R"({"api_key": "k", "update_last_check": 1.5})",
      R"({"api_key": "k", "update_last_check": 18446744073709551615})",
      R"({"api_key": "k", "aliases": ["bob"]})",
      R"({"api_key": "k", "aliases": {"bob": 1}})",
      R"(["api_key"])",
      R"({"api_key": "k"} trailing)",
      "not json at all",
      "",
      R"({"api_key": "k", "update_last_check": 1e400})",
      R"({"api_key": "k", "x": )" + std::string(1 << 20, '[') + std::string(1 << 20, ']') + "}",
  };
  for (const std::string& content : contents) {
    writeBytes(content);
    EXPECT_EQ(config::encode(config::loadFromDisk()), "{}") << content;
  }
}

TEST_F(ConfigTest, MissingFileLoadsEmptyAndResolvesNothing) {
  EXPECT_EQ(config::encode(config::loadFromDisk()), "{}");
  // With no file, alias lookup on the shared record finds nothing and returns an empty address.
  EXPECT_EQ(config::ResolveAlias(config::Load(), "bob"), std::make_pair(std::string(), false));
}

TEST_F(ConfigTest, LoadGivesTheSameRecordEveryTime) {
  // This checks identity, not equality: both calls must return the same object.
  EXPECT_EQ(&config::Load(), &config::Load());
}

// Save must create both directory levels as 0700 and the file as 0600. It must write exactly
// encode's output, with no trailing newline. It must leave nothing beside config.json and refresh
// the shared record.
TEST_F(ConfigTest, SaveWritesOwnerOnlyFileAtomically) {
  ASSERT_EQ(config::Save(signedIn()), std::nullopt);
  EXPECT_EQ(modeOf(dir()), 0700u);
  EXPECT_EQ(modeOf(home_ + "/.config"), 0700u);
  EXPECT_EQ(modeOf(file()), 0600u);
  const std::string bytes = readBytes();
  EXPECT_EQ(bytes, config::encode(signedIn()));
  EXPECT_EQ(bytes.back(), '}');
  EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.json"});
  EXPECT_EQ(config::Load().Email, "ana@example.com");
}

// An existing file with wider permissions is narrowed to 0600 too, not only a newly created one.
TEST_F(ConfigTest, SaveTightensAnExistingFilesPermission) {
  writeBytes("{}");
  fs::permissions(file(), fs::perms(0644));
  ASSERT_EQ(config::Save(signedIn()), std::nullopt);
  EXPECT_EQ(modeOf(file()), 0600u);
}

TEST_F(ConfigTest, FailedSaveReportsAndKeepsTheSharedRecord) {
  // The shared record is changed in memory only, so the test can see whether a failed Save
  // overwrote it.
  config::Load().Email = "before@example.com";
  // A directory where the file belongs: the final rename cannot replace it.
  fs::create_directories(file() + "/inside");
  config::Config other = signedIn();
  // outcome::Error behaves as an optional message: empty on success, holding text on failure, as
  // the nullopt comparisons elsewhere show.
  outcome::Error err = config::Save(other);
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("rename"), std::string::npos) << *err;
  EXPECT_EQ(config::Load().Email, "before@example.com");
  // Nothing is left behind on failure either; the only entry is the directory standing at
  // config.json.
  EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigTest, SaveFailsWhenTheDirectoryCannotBeCreated) {
  // A regular file at ~/.config makes directory creation fail, and the error names the mkdir step.
  std::ofstream(home_ + "/.config") << "a file, not a directory";
  outcome::Error err = config::Save(signedIn());
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("mkdir"), std::string::npos) << *err;
}

TEST_F(ConfigTest, UnknownHomeDirectoryStopsEveryOperationThatNeedsThePath) {
  unsetenv("HOME");
  // Each operation that builds the path must throw HomeUnknown with this exact message. Reaching
  // ADD_FAILURE means the operation returned normally instead.
  for (const auto& operation : std::vector<std::function<void()>>{
           [] { config::configDir(); },
           [] { (void)config::Save(config::Config{}); },
           [] { config::loadFromDisk(); },
       }) {
    try {
      operation();
      ADD_FAILURE() << "no HomeUnknown";
    } catch (const config::HomeUnknown& e) {
      EXPECT_STREQ(e.what(), "cannot determine home directory: $HOME is not defined");
    }
  }
}

TEST_F(ConfigTest, SetAliasLowerCasesTheName) {
  // The alias name is stored lower-cased while the address keeps its case.
  ASSERT_EQ(config::SetAlias("Bob", "Robert@Example.com", config::fileStore()), std::nullopt);
  EXPECT_NE(readBytes().find("\"bob\": \"Robert@Example.com\""), std::string::npos);
  EXPECT_EQ(config::ResolveAlias(config::Load(), "BOB"),
            std::make_pair(std::string("Robert@Example.com"), true));
}

TEST_F(ConfigTest, RemoveAlias) {
  ASSERT_EQ(config::SetAlias("bob", "b@x.org", config::fileStore()), std::nullopt);
  ASSERT_EQ(config::SetAlias("carol", "c@x.org", config::fileStore()), std::nullopt);
  const std::string before = readBytes();

  // Removing an unknown name reports false with no error and leaves the file byte-for-byte
  // unchanged.
  auto [removedUnknown, err1] = config::RemoveAlias("dave", config::fileStore());
  EXPECT_FALSE(removedUnknown);
  EXPECT_EQ(err1, std::nullopt);
  EXPECT_EQ(readBytes(), before);

  // Removal matches names without case. Once the last alias is gone, the aliases key disappears
  // from the file, as encode leaves out empty maps.
  EXPECT_EQ(config::RemoveAlias("BOB", config::fileStore()),
            std::make_pair(true, outcome::Error()));
  EXPECT_EQ(config::RemoveAlias("carol", config::fileStore()),
            std::make_pair(true, outcome::Error()));
  EXPECT_EQ(readBytes().find("aliases"), std::string::npos) << readBytes();
}

TEST_F(ConfigTest, ClearCredentialsKeepsOnlyTheUpdateCache) {
  ASSERT_EQ(config::Save(signedIn()), std::nullopt);
  // The reference is taken before clearing, so the test can check afterwards that this same object
  // now holds the cleared values.
  config::Config& shared = config::Load();
  ASSERT_EQ(config::ClearCredentials(config::fileStore()), std::nullopt);
  // Email, key, handle and aliases are all removed; only the two update fields survive.
  EXPECT_EQ(readBytes(),
            "{\n  \"update_last_check\": 1700000000,\n  \"update_latest_version\": \"0.2.19\"\n}");
  EXPECT_EQ(&config::Load(), &shared);
  EXPECT_EQ(shared.APIKey, "");
  EXPECT_TRUE(shared.Aliases.empty());
}

TEST_F(ConfigTest, CredentialsHandleAndUpdateCacheAreSaved) {
  ASSERT_EQ(config::SetCredentials("a@b.c", "k1", "ab", config::fileStore()), std::nullopt);
  ASSERT_EQ(config::SetHandle("abc", config::fileStore()), std::nullopt);
  // This is the current time in seconds since the epoch. The saved check time must land within
  // five seconds after it, which allows for slow runs.
  const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  ASSERT_EQ(config::SetUpdateCache("0.3.0", before, config::fileStore()), std::nullopt);
  // Values are read back from disk, not from the shared record, so the assertions show that each
  // helper saved.
  auto onDisk = config::loadFromDisk();
  EXPECT_EQ(onDisk.Email, "a@b.c");
  EXPECT_EQ(onDisk.APIKey, "k1");
  EXPECT_EQ(onDisk.Handle, "abc");
  EXPECT_EQ(onDisk.UpdateLatestVersion, "0.3.0");
  EXPECT_GE(onDisk.UpdateLastCheck, before);
  EXPECT_LE(onDisk.UpdateLastCheck, before + 5);
}

}  // namespace
