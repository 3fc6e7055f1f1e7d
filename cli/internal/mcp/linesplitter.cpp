/*
 * feed appends the text before each newline to pending_ and emits it with take. The remainder of a
 * chunk waits for the next call. Once a line passes the limit, append frees the stored bytes and
 * ignores the rest of that line until take resets tooLong_.
 */
#include "cli/internal/mcp/linesplitter.h"

#include <utility>

namespace mcp {

LineSplitter::LineSplitter(size_t maxLineBytes) : max_(maxLineBytes) {}

std::vector<Line> LineSplitter::feed(std::string_view chunk) {
  std::vector<Line> lines;
  for (size_t end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
    append(chunk.substr(0, end));
    lines.push_back(take());
    chunk.remove_prefix(end + 1);
  }
  append(chunk);
  return lines;
}

std::vector<Line> LineSplitter::finish() {
  if (pending_.empty() && !tooLong_) {
    return {};
  }
  return {take()};
}

void LineSplitter::append(std::string_view part) {
  if (tooLong_) {
    return;
  }
  // With a limit of 10, six stored bytes plus a five-byte part mark the line too long, while
  // exactly ten still fit.
  if (pending_.size() + part.size() > max_) {
    tooLong_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
    return;
  }
  pending_.append(part);
}

Line LineSplitter::take() {
  Line line{std::move(pending_), tooLong_};
  pending_.clear();
  tooLong_ = false;
  return line;
}

}  // namespace mcp
