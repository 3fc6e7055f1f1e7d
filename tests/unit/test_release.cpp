/*
 * Covers the pure pieces of self-update: ordering version strings, capping the size of a
 * downloaded release, decoding the release manifest into versionInfo, choosing the download for a
 * platform, and deciding whether the manifest is due for another check. These functions take plain
 * values, so the tests call them directly with tables of cases. Manifest decoding is checked for
 * accepted shapes, for error text naming the offending key, and for overflow and deep nesting.
 * compareVersions is also run with its arguments swapped to keep its result antisymmetric.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/cmd/release/manifest.h"
#include "cli/internal/cmd/release/selfupdate.h"
#include "cli/internal/versions/versions.h"

namespace {

using cmd::release::binaryInfo;
using cmd::release::versionInfo;

// Components are compared as numbers, so 19 beats 9 even though "19" < "9" as text. Missing
// trailing components equal zero, which makes "1.0" equal "1.0.0". The cases also pin how
// suffixes, prefixes, empty components, signs and an overlong number are read.
TEST(CompareVersions, OrdersDotSeparatedNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"0.2.19", "0.2.9", 1},    {"1.0", "1.0.0", 0},    {"2", "10", -1},
      {"1.2", "1.2.0", 0},       {"0.10.0", "0.9.9", 1}, {"1.2.3-beta", "1.2.0", 0},
      {"v1.0", "0.0", 0},        {"", "0", 0},           {"1..2", "1.0.2", 0},
      {"0.2.19", "0.2.19", 0},   {"0.3.0", "0.2.19", 1}, {"0.2.19", "0.3.0", -1},
      {"1.-1", "1.0", -1},       {"1.+2", "1.2", 0},     {"99999999999999999999", "1", -1},
      {"0.2.19.1", "0.2.19", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(versions::compareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must negate the result, so every case tests both directions.
    EXPECT_EQ(versions::compareVersions(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

// A release larger than any build is refused, whether its reply declares it or it just
// keeps coming.
TEST(ReleaseSize, RefusedBeyondTheLimitDeclaredOrReceived) {
  // kMax is 512 MiB, that is 536870912 bytes. A declared size of -1 never causes a refusal by
  // itself in these cases. A release is refused once either the bytes received or the declared
  // size exceed kMax, and a small declared size does not excuse received bytes beyond the limit.
  constexpr int64_t kMax = cmd::release::kMaxReleaseBytes;
  const struct {
    int64_t received;
    int64_t declared;
    bool refused;
  } cases[] = {
      {0, -1, false},       {kMax, -1, false},           {kMax, kMax, false},
      {kMax + 1, -1, true}, {1, kMax + 1, true},         {16384, int64_t{1} << 40, true},
      {kMax + 1, 10, true}, {0, int64_t{1} << 62, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::release::releaseTooLarge(c.received, c.declared), c.refused)
        << c.received << " of " << c.declared;
  }
  // Pinning both the limit and its message keeps the text in step with the number.
  EXPECT_EQ(kMax, 512 * 1024 * 1024);
  EXPECT_EQ(cmd::release::releaseTooLargeText(), "the release is larger than 512 MiB");
}

TEST(DecodeManifest, ReadsTheKnownKeysAndIgnoresOthers) {
  // Unknown keys such as "notes" are ignored, and a binary entry without sha256 reads as an empty
  // string rather than failing.
  auto info = cmd::release::decodeManifest(R"({
    "version": "0.3.0",
    "binaries": {
      "windows-amd64": {"sha256": "ab12", "url": "https://example.com/task.exe", "size": 9},
      "linux-amd64": {"url": "https://example.com/task"}
    },
    "sha256": "cd34",
    "url": "https://example.com/any",
    "notes": ["ignored"]
  })");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "0.3.0");
  ASSERT_EQ(info->binaries.size(), 2u);
  EXPECT_EQ(info->binaries.at("windows-amd64").sha256, "ab12");
  EXPECT_EQ(info->binaries.at("windows-amd64").url, "https://example.com/task.exe");
  EXPECT_EQ(info->binaries.at("linux-amd64").sha256, "");
  EXPECT_EQ(info->sha256, "cd34");
  EXPECT_EQ(info->url, "https://example.com/any");
}

TEST(DecodeManifest, MissingOrNullKeysReadAsEmpty) {
  // A JSON null is treated the same as a missing key.
  for (const char* body : {"{}", R"({"version": null, "binaries": null, "url": null})"}) {
    auto info = cmd::release::decodeManifest(body);
    ASSERT_TRUE(info) << body;
    EXPECT_EQ(info->version, "") << body;
    EXPECT_TRUE(info->binaries.empty()) << body;
  }
}

// The reason is written to the out-parameter and matched as a substring. Type errors name the
// key's path, for example binaries.linux-amd64.sha256, and, where shown, the type actually found.
TEST(DecodeManifest, RefusesWhatIsNotAManifest) {
  struct Case {
    const char* body;
    const char* why;
  };
  const Case cases[] = {
      {"<html><body>404 Not Found</body></html>", "syntax error"},
      {R"({"version": "0.3.0", "binaries": {)", "syntax error"},
      {"", "syntax error"},
      {R"(["0.3.0"])", "expected a JSON object, found array"},
      {R"({"version": 3})", "version: expected a string, found number"},
      {R"({"binaries": []})", "binaries: expected an object, found array"},
      {R"({"binaries": {"linux-amd64": "x"}})", "binaries.linux-amd64: expected an object"},
      {R"({"binaries": {"linux-amd64": {"sha256": 1}}})",
       "binaries.linux-amd64.sha256: expected a string"},
      {R"({"url": true})", "url: expected a string, found boolean"},
      // A number too large for a double was an exception no caller caught.
      {R"({"version": "9.0.0", "n": 1e400})", "number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    // A fresh string per case keeps one case's reason from satisfying the next.
    std::string why;
    EXPECT_FALSE(cmd::release::decodeManifest(c.body, &why)) << c.body;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.body << " -> " << why;
  }
}

// A million nested brackets are refused at 64 levels with this exact message, which keeps the
// decoder from descending that deep.
TEST(DecodeManifest, RefusesNestingDeeperThanAnyManifest) {
  std::string why;
  const std::string deep =
      R"({"version":"9.0.0","x":)" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  EXPECT_FALSE(cmd::release::decodeManifest(deep, &why));
  EXPECT_EQ(why, "nested more than 64 levels deep");
}

TEST(ChooseRelease, PrefersThePlatformEntryThenTheTopLevelOne) {
  // versionInfo holds the version, a map from platform to {sha256, url}, and a top-level sha256
  // and url.
  versionInfo both{"0.3.0", {{"linux-amd64", {"aa", "https://h/linux"}}}, "bb", "https://h/any"};
  auto entry = cmd::release::chooseRelease(both, "linux-amd64");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->url, "https://h/linux");
  EXPECT_EQ(entry->sha256, "aa");

  // With no entry for the platform, the top-level url and checksum are chosen.
  auto fallback = cmd::release::chooseRelease(both, "windows-amd64");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->url, "https://h/any");
  EXPECT_EQ(fallback->sha256, "bb");

  // A top-level checksum without a url gives nothing to download, so no release is chosen.
  versionInfo checksumOnly{"0.3.0", {}, "bb", ""};
  EXPECT_FALSE(cmd::release::chooseRelease(checksumOnly, "windows-amd64"));
}

// One day is 86400 seconds. Exactly one day since the last check is not due, one second more is,
// and a last check at time 0 is always due against a present-day clock.
TEST(ManifestCheckDue, StrictlyMoreThanADay) {
  const int64_t now = 1'700'000'000;
  EXPECT_FALSE(cmd::release::manifestCheckDue(now - 86400, now));
  EXPECT_TRUE(cmd::release::manifestCheckDue(now - 86401, now));
  EXPECT_FALSE(cmd::release::manifestCheckDue(now, now));
  EXPECT_TRUE(cmd::release::manifestCheckDue(0, now));
}

}  // namespace
