#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts a byte stream into lines ended by '\n', holding at most a fixed number of bytes of
// one line: the rest of a longer line is skipped without being stored.
namespace mcp {

struct Line {
  std::string text;      // without the '\n'; empty when tooLong
  bool tooLong = false;  // the line exceeded the limit and was dropped
};

class LineSplitter {
 public:
  explicit LineSplitter(size_t maxLineBytes);

  // The lines completed by `chunk`, in order.
  std::vector<Line> feed(std::string_view chunk);
  // The last line when the stream ended without a '\n'.
  std::vector<Line> finish();

 private:
  void append(std::string_view part);
  Line take();

  size_t max_;
  std::string pending_;
  bool tooLong_ = false;
};

}  // namespace mcp
