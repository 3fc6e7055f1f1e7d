/*
 * Parses an HTTP/1.x request head into an HttpRequest, and builds response heads. parseHead splits
 * the head on CRLF and hands the first line to parseRequestLine. It then validates and lower-cases
 * each header into the map, joining repeats, and lets applyFraming read the headers that shape the
 * body. The first failure returns a HeadError carrying the status to answer with. responseHead
 * goes the other way: it writes the status line, the fixed headers and any extra ones, with
 * reasonPhrase supplying the status text.
 */
#include "devserver/httpmessage.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace devserver {

namespace {

// Token characters are ASCII letters and digits plus the listed symbols. Spaces, colons, slashes
// and quotes are excluded, so "Content-Type" passes and "a b" fails.
bool isTokenChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty string is not a token, so an empty method or header name is refused.
bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(c); });
}

// Visible ASCII only: no spaces, controls or raw non-ASCII bytes in a request target.
bool isTarget(std::string_view s) {
  return !s.empty() && s.front() == '/' &&
         std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A header value may hold tabs and any byte from space upward, including bytes above 0x7f, but no
// other control character and no DEL. An empty value passes.
bool isFieldValue(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u == '\t' || u >= 0x20) && u != 0x7f;
  });
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Strips only spaces and tabs from both ends, which is the optional whitespace around a header
// value.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// Always yields at least one line: "A\r\nB" gives ["A","B"]. A head ending in CRLF gives a
// trailing empty line, which parseHead refuses as a malformed header, so the head passed in must
// exclude the final CRLF.
std::vector<std::string_view> splitLines(std::string_view head) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(head.substr(start));
      return lines;
    }
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
}

// Allowing at most 18 digits keeps the value below 10^18, so the loop cannot overflow int64_t.
// Signs, blanks and an empty string are refused.
std::optional<int64_t> parseLength(std::string_view s) {
  if (s.empty() || s.size() > 18 ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t n = 0;
  for (char c : s) {
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<HeadError> parseRequestLine(std::string_view line, HttpRequest& req) {
  size_t first = line.find(' ');
  // The line needs exactly two spaces: a missing second space is refused, and so is any later one,
  // so "GET / HTTP/1.1 x" and "GET  / HTTP/1.1" both fail.
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return HeadError{400, "Malformed request line"};
  }
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (!isToken(method) || !isTarget(target)) {
    return HeadError{400, "Malformed request line"};
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return HeadError{505, "Unsupported HTTP version"};
  }
  // Only HTTP/1.1 starts out keeping the connection open; HTTP/1.0 starts closed. applyFraming may
  // still turn keep-alive off.
  req.keepAlive = version == "HTTP/1.1";
  req.method = method;
  req.target = target;
  // For "/a?b=1" the path is "/a" and the query is "b=1". Without a '?', substr(0, npos) keeps the
  // whole target and the query stays empty.
  size_t q = target.find('?');
  req.path = target.substr(0, q);
  req.query = q == std::string_view::npos ? "" : target.substr(q + 1);
  return std::nullopt;
}

// Applies the headers that shape how the body is read.
std::optional<HeadError> applyFraming(HttpRequest& req,
                                      const std::vector<std::string_view>& lengths) {
  // Any Transfer-Encoding is refused with 411, so a body can only be framed by Content-Length.
  if (req.headers.count("transfer-encoding")) {
    return HeadError{411, "Content-Length is required"};
  }
  for (std::string_view value : lengths) {
    auto n = parseLength(value);
    // Repeated Content-Length headers pass only when every value is the identical digit string.
    // The length comes from these raw values, not from the ", "-joined map entry.
    if (!n || (value != lengths.front())) {
      return HeadError{400, "Invalid Content-Length"};
    }
    req.contentLength = *n;
  }
  // Any Connection value that contains "close", in any letter case, ends keep-alive.
  if (lower(req.header("connection")).find("close") != std::string::npos) {
    req.keepAlive = false;
  }
  auto expect = req.headers.find("expect");
  if (expect != req.headers.end()) {
    // Only the 100-continue expectation is accepted; any other Expect value is answered with 417.
    if (lower(expect->second) != "100-continue") {
      return HeadError{417, "Unsupported expectation"};
    }
    req.expectContinue = true;
  }
  return std::nullopt;
}

}  // namespace

std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? "" : it->second;
}

std::variant<HttpRequest, HeadError> parseHead(std::string_view head) {
  // The size check runs before any splitting, so an oversized head gets 431 even if it is also
  // malformed.
  if (head.size() > kMaxHeadSize) {
    return HeadError{431, "Request header fields too large"};
  }
  auto lines = splitLines(head);
  HttpRequest req;
  // splitLines never returns an empty vector, so front() is defined. An empty head fails here as a
  // malformed request line.
  if (auto error = parseRequestLine(lines.front(), req)) {
    return *error;
  }
  std::vector<std::string_view> lengths;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
      return HeadError{400, "Malformed header"};
    }
    std::string name = lower(line.substr(0, colon));
    std::string_view value = trimBlanks(line.substr(colon + 1));
    if (!isFieldValue(value)) {
      return HeadError{400, "Malformed header"};
    }
    if (name == "content-length") {
      lengths.push_back(value);
    }
    // A repeated name keeps its first entry and gains ", value": two Accept lines "a" and "b"
    // become "a, b".
    auto [it, inserted] = req.headers.emplace(name, value);
    if (!inserted) {
      it->second += ", ";
      it->second += value;
    }
  }
  if (auto error = applyFraming(req, lengths)) {
    return *error;
  }
  return req;
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 417:
      return "Expectation Failed";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      // Any code not listed gets the generic text "Status".
      return "Status";
  }
}

std::string responseHead(int status, std::string_view contentType, int64_t length, bool keepOpen,
                         const Headers& extra) {
  // The response always says HTTP/1.1, whatever version the request used.
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status, reasonPhrase(status));
  if (!contentType.empty()) {
    head += fmt::format("Content-Type: {}\r\n", contentType);
  }
  // Content-Length and Connection are always written. Extra headers follow them in the map's
  // sorted name order, and the blank line ends the head.
  head += fmt::format("Content-Length: {}\r\nConnection: {}\r\n", length,
                      keepOpen ? "keep-alive" : "close");
  for (const auto& [name, value] : extra) {
    head += fmt::format("{}: {}\r\n", name, value);
  }
  head += "\r\n";
  return head;
}

}  // namespace devserver
