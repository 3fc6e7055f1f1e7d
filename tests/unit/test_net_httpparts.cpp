#include <gtest/gtest.h>

#include "cli/internal/net/httpparts.h"

namespace {

TEST(HttpParts, HeaderLinesSplitAtTheFirstColonWithSpacesTrimmed) {
  const struct {
    const char* line;
    const char* name;
    const char* value;
  } cases[] = {
      {"Content-Type: text/plain\r\n", "Content-Type", "text/plain"},
      {"Location:https://h/a:b\r", "Location", "https://h/a:b"},
      {" X-Empty :\t \r\n", "X-Empty", ""},
  };
  for (const auto& c : cases) {
    std::optional<net::Header> header = net::parseHeaderLine(c.line);
    ASSERT_TRUE(header) << c.line;
    EXPECT_EQ(header->name, c.name) << c.line;
    EXPECT_EQ(header->value, c.value) << c.line;
  }
  EXPECT_FALSE(net::parseHeaderLine("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(net::trimHeaderLine("\t HTTP/1.1 200 OK \r\n"), "HTTP/1.1 200 OK");
}

TEST(HttpParts, HeadersWithALineBreakAreRefused) {
  EXPECT_TRUE(net::isSafeHeader({"Content-Type", "image/png"}));
  EXPECT_FALSE(net::isSafeHeader({"Content-Type", "image/png\r\nX-API-Key: k"}));
  EXPECT_FALSE(net::isSafeHeader({"X\nY", "v"}));
}

TEST(HttpParts, FailuresCarryNoStatusAndSayWhy) {
  net::Response failed = net::failedResponse(net::Failure::ReadBody, "why");
  EXPECT_EQ(failed.failure, net::Failure::ReadBody);
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.errorText, "why");
  EXPECT_EQ(net::stallText(std::chrono::milliseconds(300)), "no data moved for 0.3 seconds");
  EXPECT_EQ(net::stallText(std::chrono::seconds(60)), "no data moved for 60 seconds");
}

}  // namespace
