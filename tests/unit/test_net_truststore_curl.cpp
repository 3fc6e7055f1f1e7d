/*
 * Checks how system certificate issuers are found. Names in a certificate directory count only in
 * hashed form: eight lower-case hex digits, a dot and a decimal number. systemIssuers picks
 * between a hashed directory, a bundle and nothing.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "cli/internal/net/truststore.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using net::SystemIssuers;

TEST(TrustStore, HashedNamesAreEightHexDigitsADotAndANumber) {
  const struct {
    const char* name;
    bool hashed;
  } cases[] = {
      {"9d04f354.0", true},
      {"002c0b4f.12", true},
      {"9D04F354.0", false},
      {"9d04f354.r0", false},
      {"9d04f354.", false},
      {"9d04f35.0", false},
      {"9d04f3544.0", false},
      {"ca-bundle.crt", false},
      {"ISRG_Root_X1.pem", false},
      {"9d04f354.0.pem", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Upper-case hex, a letter in the suffix, an empty suffix, a wrong number of hex digits or any
    // further extension make a name not hashed.
    EXPECT_EQ(net::isHashedCertificateName(c.name), c.hashed) << c.name;
  }
}

// A certificate directory without hashed names finds nothing: the bundle serves instead.
TEST(TrustStore, TheBundleServesWhenTheDirectoryHasNoHashedNames) {
  // When the first flag says the directory has hashed names, it wins whatever the second flag
  // says. Otherwise the bundle serves, and without one there is None.
  EXPECT_EQ(net::systemIssuers(true, true), SystemIssuers::HashedDirectory);
  EXPECT_EQ(net::systemIssuers(true, false), SystemIssuers::HashedDirectory);
  EXPECT_EQ(net::systemIssuers(false, true), SystemIssuers::Bundle);
  EXPECT_EQ(net::systemIssuers(false, false), SystemIssuers::None);
}

TEST(TrustStore, ADirectoryCountsOnlyWithAHashedName) {
  std::string dir = (fs::temp_directory_path() / "task-certs-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, which is why the string's own buffer is
  // passed.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  EXPECT_FALSE(net::hasHashedCertificates(dir));
  testfiles::writeFile(dir + "/ca-bundle.crt", "pem");
  testfiles::writeFile(dir + "/README", "text");
  EXPECT_FALSE(net::hasHashedCertificates(dir));
  // A symlink with a hashed name is enough, whatever it points to.
  fs::create_symlink(dir + "/ca-bundle.crt", dir + "/9d04f354.0");
  EXPECT_TRUE(net::hasHashedCertificates(dir));
  fs::remove_all(dir);
  // A directory that no longer exists reports false, not an error.
  EXPECT_FALSE(net::hasHashedCertificates(dir));
}

}  // namespace
