/*
 * Checks the HTTP helpers. These split header lines, read status lines and heads, refuse headers
 * containing line breaks, and cap how much of a body is kept in a Response. They also build failed
 * responses and stall messages.
 */
#include <gtest/gtest.h>

#include "cli/internal/net/httpparts.h"

namespace {

// Lines split at the first colon, so colons in a URL stay in the value. Spaces, tabs and the CR/LF
// are trimmed from both the name and the value.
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
  // A status line has no colon, so it is not a header.
  EXPECT_FALSE(net::parseHeaderLine("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(net::trimHeaderLine("\t HTTP/1.1 200 OK \r\n"), "HTTP/1.1 200 OK");
}

// The status must be exactly three digits after an "HTTP/" version token. A token that is too
// short or too long, a missing one, or another protocol gives 0, meaning no status.
TEST(HttpParts, StatusLinesGiveTheirThreeDigitStatus) {
  const std::pair<const char*, int> cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/2 204", 204},
      {"HTTP/1.1 407 Proxy Authentication Required\r\n", 407},
      {"HTTP/1.0 200\r", 200},
      {"HTTP/1.1 2", 0},
      {"HTTP/1.1 2000 OK", 0},
      {"HTTP/1.1 OK", 0},
      {"HTTP/1.1", 0},
      {"SSH-2.0-OpenSSH 200", 0},
      {"", 0},
  };
  for (const auto& [line, status] : cases) {
    EXPECT_EQ(net::parseStatusLine(line), status) << line;
  }
}

TEST(HttpParts, AHeadGivesTheHeadersAfterItsStatusLine) {
  const std::vector<net::Header> headers = net::parseHead(
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
      "realm=\"corp\"\r\nnot a header\r\nContent-Length: 0\r\n\r\n");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].name, "Proxy-Authenticate");
  EXPECT_EQ(headers[0].value, "Basic realm=\"corp\"");
  EXPECT_EQ(headers[1].name, "Content-Length");
  EXPECT_EQ(headers[1].value, "0");
  // The first line is always taken as the status line and skipped. A line without a colon, such as
  // "not a header", is dropped.
  EXPECT_TRUE(net::parseHead("Name: value\n").empty()) << "the first line is the status line";
}

TEST(HttpParts, HeadersWithALineBreakAreRefused) {
  EXPECT_TRUE(net::isSafeHeader({"Content-Type", "image/png"}));
  // A CR or LF in either the name or the value is refused, since it would let the value start a
  // header line of its own.
  EXPECT_FALSE(net::isSafeHeader({"Content-Type", "image/png\r\nX-API-Key: k"}));
  EXPECT_FALSE(net::isSafeHeader({"X\nY", "v"}));
}

// What a body read into memory keeps, piece by piece, and whether reading goes on.
TEST(HttpParts, KeptBodiesStopAtTheirLimit) {
  const std::string errorLimit(net::kKeptErrorBody, 'e');
  const struct {
    const char* what;
    int status;
    std::vector<std::string> pieces;
    size_t kept;  // bytes kept
    // Error statuses, and 302 with them, keep at most kKeptErrorBody bytes. 200 keeps more. The
    // piece that crosses the limit is kept only up to it, sets cut and returns false, so the
    // caller stops reading.
    bool cut;     // marked as cut, and reading stopped at the last piece
  } cases[] = {
      {"small error page", 404, {"<html>", "</html>"}, 13, false},
      {"error page of exactly the limit", 502, {errorLimit}, net::kKeptErrorBody, false},
      {"error page one byte over", 403, {errorLimit, "x"}, net::kKeptErrorBody, true},
      {"error page over within one piece", 500, {"ab", errorLimit}, net::kKeptErrorBody, true},
      {"success beyond the error limit",
       200,
       {errorLimit, errorLimit},
       2 * net::kKeptErrorBody,
       false},
      {"redirect kept like an error page", 302, {errorLimit, "x"}, net::kKeptErrorBody, true},
  };
  for (const auto& c : cases) {
    net::Response resp;
    bool goesOn = true;
    for (const std::string& piece : c.pieces) {
      ASSERT_TRUE(goesOn) << c.what;
      goesOn = net::keepBody(resp, c.status, piece);
    }
    EXPECT_EQ(resp.body.size(), c.kept) << c.what;
    EXPECT_EQ(resp.cut, c.cut) << c.what;
    EXPECT_EQ(goesOn, !c.cut) << c.what;
  }
  net::Response error;
  net::keepBody(error, 404, "<html>");
  net::keepBody(error, 404, errorLimit);
  // "<html>" takes 6 bytes, so only kKeptErrorBody - 6 bytes of the next piece fit before the cut.
  EXPECT_EQ(error.body, "<html>" + errorLimit.substr(0, net::kKeptErrorBody - 6));
}

// A success read whole is refused beyond any sane reply; pieces the size of a read.
TEST(HttpParts, ASuccessReadWholeIsCutBeyondItsLimit) {
  // Pieces of 1 MiB. Each piece that fits whole returns true, and the one that would pass
  // kKeptReplyBody ends the loop with the body exactly at the limit.
  const std::string piece(1 << 20, 'r');
  net::Response resp;
  size_t pieces = 0;
  while (net::keepBody(resp, 200, piece)) {
    ++pieces;
    ASSERT_LE(pieces, net::kKeptReplyBody / piece.size()) << "never cut";
  }
  EXPECT_EQ(pieces, net::kKeptReplyBody / piece.size());
  EXPECT_EQ(resp.body.size(), net::kKeptReplyBody);
  EXPECT_TRUE(resp.cut);
}

TEST(HttpParts, FailuresCarryNoStatusAndSayWhy) {
  net::Response failed = net::failedResponse(net::Failure::ReadBody, "why");
  EXPECT_EQ(failed.failure, net::Failure::ReadBody);
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.errorText, "why");
  // Whole seconds print without a fraction; 300 ms prints as 0.3.
  EXPECT_EQ(net::stallText(std::chrono::milliseconds(300)), "no data moved for 0.3 seconds");
  EXPECT_EQ(net::stallText(std::chrono::seconds(60)), "no data moved for 60 seconds");
}

}  // namespace
