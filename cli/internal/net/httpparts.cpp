/*
 * Shared reply handling for transports: classifying a status, keeping a bounded part of a body,
 * building failure responses, rejecting headers with line breaks, and turning a raw reply head
 * into headers. parseHead splits the head into lines, skips the first, and passes each later line
 * to parseHeaderLine, which trims both halves with trimHeaderLine. keepBody is called once per
 * received piece, and reading stops once it returns false.
 */
#include "cli/internal/net/httpparts.h"

#include <algorithm>

#include <fmt/format.h>

namespace net {

bool isSuccess(int status) {
  return status >= 200 && status < 300;
}

bool keepBody(Response& resp, int status, std::string_view piece) {
  const size_t limit = isSuccess(status) ? kKeptReplyBody : kKeptErrorBody;
  // Space left under the limit, clamped at zero. With a 65536 limit, 65000 bytes kept and a
  // 1000-byte piece, room is 536: those 536 bytes are appended and cut is set.
  const size_t room = limit - std::min(limit, resp.body.size());
  resp.body.append(piece.substr(0, room));
  if (piece.size() > room) {
    resp.cut = true;
  }
  // Once cut is set it stays set, so every later call returns false, even one with an empty piece.
  return !resp.cut;
}

Response failedResponse(Failure failure, std::string text) {
  Response r;
  r.failure = failure;
  r.errorText = std::move(text);
  return r;
}

std::string stallText(std::chrono::milliseconds limit) {
  return fmt::format("no data moved for {:g} seconds", static_cast<double>(limit.count()) / 1000);
}

bool isSafeHeader(const Header& header) {
  return header.name.find_first_of("\r\n") == std::string::npos &&
         header.value.find_first_of("\r\n") == std::string::npos;
}

std::string_view trimHeaderLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    line.remove_prefix(1);
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                           line.back() == '\n')) {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<Header> parseHeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  return Header{std::string(trimHeaderLine(line.substr(0, colon))),
                std::string(trimHeaderLine(line.substr(colon + 1)))};
}

int parseStatusLine(std::string_view line) {
  const size_t space = line.find(' ');
  if (!line.starts_with("HTTP/") || space == std::string_view::npos) {
    return 0;
  }
  std::string_view rest = line.substr(space + 1);
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (i >= rest.size() || rest[i] < '0' || rest[i] > '9') {
      return 0;
    }
    code = code * 10 + (rest[i] - '0');
  }
  // "HTTP/1.1 200 OK" gives 200, but "HTTP/1.1 2000" gives 0, because a fourth digit follows.
  return rest.size() == 3 || rest[3] == ' ' || rest[3] == '\r' || rest[3] == '\n' ? code : 0;
}

std::vector<Header> parseHead(std::string_view head) {
  std::vector<Header> headers;
  bool statusLine = true;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    const std::string_view line = head.substr(0, end);
    // A last line with no line feed takes the rest of the head. A trailing "\r" is stripped later
    // by trimHeaderLine.
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    if (statusLine) {
      statusLine = false;
      // The first line is taken as the status line whatever it holds, and is skipped.
      continue;
    }
    // Lines without a colon, such as the blank line ending the head, are dropped.
    if (std::optional<Header> header = parseHeaderLine(line)) {
      headers.push_back(std::move(*header));
    }
  }
  return headers;
}

}  // namespace net
