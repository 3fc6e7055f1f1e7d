// Declared body lengths: the 64-bit count a large upload carries itself, reply lengths that
// do not fit, and bodies that end before their declared length.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "cli/internal/net/bodylength.h"

namespace {

TEST(BodyLength, ReplyLengthsAreReadWithoutOverflow) {
  const struct {
    std::string value;
    int64_t length;
  } cases[] = {
      {"0", 0},
      {"12", 12},
      {"4294967296", 4294967296},
      {"9223372036854775807", INT64_MAX},
      {"009", 9},
      // Too large to count: unknown, never a wrapped number.
      {"9223372036854775808", -1},
      {"18446744073709551616", -1},
      {"99999999999999999999999999", -1},
      // Not a plain count.
      {"", -1},
      {"-1", -1},
      {"+5", -1},
      {"1 2", -1},
      {"0x10", -1},
      {"１２", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::parseContentLength(c.value), c.length) << c.value;
  }
}

TEST(BodyLength, BodiesOf4GiBOrMoreDeclareTheirLengthThemselves) {
  for (int64_t fits : {int64_t{-1}, int64_t{0}, int64_t{12}, int64_t{4294967295}}) {
    EXPECT_FALSE(net::wideContentLength(fits).has_value()) << fits;
  }
  const struct {
    int64_t length;
    std::string value;
  } wide[] = {
      {4294967296, "4294967296"},
      {5368709120, "5368709120"},
      {INT64_MAX, "9223372036854775807"},
  };
  for (const auto& c : wide) {
    auto header = net::wideContentLength(c.length);
    ASSERT_TRUE(header.has_value()) << c.length;
    EXPECT_EQ(header->name, "Content-Length");
    EXPECT_EQ(header->value, c.value);
  }
}

TEST(BodyLength, ABodyEndingBeforeItsDeclaredLengthIsShort) {
  EXPECT_EQ(net::shortBody(5, 10), "the connection ended after 5 of the 10 bytes declared");
  EXPECT_EQ(net::shortBody(0, 4294967296),
            "the connection ended after 0 of the 4294967296 bytes declared");
  EXPECT_FALSE(net::shortBody(10, 10).has_value());
  EXPECT_FALSE(net::shortBody(0, 0).has_value());
  EXPECT_FALSE(net::shortBody(7, -1).has_value()) << "no length declared";
  EXPECT_FALSE(net::shortBody(12, 10).has_value()) << "more than declared is not short";
}

}  // namespace
