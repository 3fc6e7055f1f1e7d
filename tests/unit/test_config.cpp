/*
 * Checks the text form of the configuration record and alias lookup without any file. encode
 * writes two-space-indented JSON in a fixed key order, leaves out empty fields and sorts alias
 * names by byte. decode reads that text back and drops keys it does not know. ResolveAlias is
 * tested as a pure function of a record and a name, giving the resolved address and whether
 * anything matched.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/internal/config/config.h"
#include "tests/unit/config_support.h"

// The configuration record as text, and alias resolution: no file involved.
namespace {

using configtest::signedIn;

TEST(ConfigEncoding, EncodesTheTenLineFile) {
  EXPECT_EQ(config::encode(signedIn()),
            "{\n"
            "  \"email\": \"ana@example.com\",\n"
            "  \"api_key\": \"key\\u003c1\\u003e\\u00262\",\n"
            "  \"handle\": \"ana\",\n"
            "  \"update_last_check\": 1700000000,\n"
            "  \"update_latest_version\": \"0.2.19\",\n"
            "  \"aliases\": {\n"
            "    \"bob\": \"Bob@Example.com\"\n"
            "  }\n"
            "}");
}

TEST(ConfigEncoding, EncodingLeavesOutEmptyValuesAndSortsAliases) {
  config::Config c;
  // A record with every field empty encodes as bare braces, with no newline inside.
  EXPECT_EQ(config::encode(c), "{}");
  c.Handle = "h";
  c.Aliases["\xc3\xa9mile"] = "e@x.org";  // "émile": its first byte sorts after ASCII
  c.Aliases["zed"] = "z@x.org";
  c.Aliases["al"] = "a@x.org";
  // Byte order puts "al" before "zed" before the two-byte name, so the order is neither insertion
  // order nor alphabetical by letter.
  EXPECT_EQ(config::encode(c),
            "{\n  \"handle\": \"h\",\n  \"aliases\": {\n    \"al\": \"a@x.org\",\n"
            "    \"zed\": \"z@x.org\",\n    \"\xc3\xa9mile\": \"e@x.org\"\n  }\n}");
}

TEST(ConfigEncoding, DecodeRoundTripsAndDropsUnknownKeys) {
  // Round trip: encoding what decode returned must give the same bytes as the first encoding.
  auto decoded = config::decode(config::encode(signedIn()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(config::encode(*decoded), config::encode(signedIn()));

  // Unknown keys of any shape are dropped, and a null handle counts as absent rather than failing
  // the whole decode.
  auto withExtra = config::decode(
      R"({"email":"a@b.c","theme":"dark","aliases":{"x":"x@y.z"},"nested":{"k":[1,2]},"handle":null})");
  ASSERT_TRUE(withExtra);
  EXPECT_EQ(config::encode(*withExtra),
            "{\n  \"email\": \"a@b.c\",\n  \"aliases\": {\n    \"x\": \"x@y.z\"\n  }\n}");
}

struct ResolveCase {
  std::string email;
  std::string name;
  std::string want;
  bool found;
};

// Rules are tried in order. A name starting with or containing @ is returned as is. Next comes a
// case-insensitive alias match, which beats the owner's own address. Last is the local part of the
// stored email, compared without case. A stored email with no @ or an empty local part never
// matches.
TEST(ConfigResolveAlias, FirstMatchingRuleWins) {
  const std::vector<ResolveCase> cases = {
      {"me@x.org", "@bob", "@bob", true},  // handles pass through
      {"me@x.org", "Someone@Else.org", "Someone@Else.org", true},
      {"me@x.org", "bob", "bob@x.org", true},  // alias
      {"me@x.org", "BOB", "bob@x.org", true},
      {"me@x.org", "\xc3\x89MILE", "emile@x.org", true},  // "ÉMILE" finds "émile"
      {"Ana.Silva@Example.com", "ana.silva", "Ana.Silva@Example.com", true},
      {"Ana.Silva@Example.com", "ANA.SILVA", "Ana.Silva@Example.com", true},
      {"bob@own.org", "bob", "bob@x.org", true},  // alias before own address
      {"@nolocal.org", "", "", false},            // no local part: never matches
      {"ana", "ana", "", false},                  // stored email without @
      {"", "", "", false},
      {"me@x.org", "carol", "", false},
  };
  // One record serves all cases and only Email changes, so every case sees the same two aliases.
  config::Config c;
  c.Aliases["bob"] = "bob@x.org";
  c.Aliases["\xc3\xa9mile"] = "emile@x.org";
  for (const ResolveCase& tc : cases) {
    c.Email = tc.email;
    EXPECT_EQ(config::ResolveAlias(c, tc.name), std::make_pair(tc.want, tc.found))
        << "email=" << tc.email << " name=" << tc.name;
  }
}

}  // namespace
