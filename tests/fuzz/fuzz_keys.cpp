// The terminal key decoder on any input bytes, whole and in two pieces: it never uses more
// than it was given, and once the escape delay has passed it uses everything.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/internal/tui/key.h"

namespace {

using namespace std::chrono_literals;

void check(std::string_view bytes) {
  tui::DecodedKeys waiting = tui::decodeKeys(bytes, 0ms);
  tui::DecodedKeys late = tui::decodeKeys(bytes, tui::kEscapeDelay);
  if (waiting.consumed > bytes.size() || late.consumed != bytes.size()) {
    __builtin_trap();
  }
  for (const tui::KeyMsg& key : late.keys) {
    (void)tui::typedText(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  if (size > 1) {
    // As two reads: what the first left unconsumed comes again with the second.
    const size_t cut = data[0] % size;
    tui::DecodedKeys first = tui::decodeKeys(bytes.substr(0, cut), 0ms);
    check(bytes.substr(first.consumed));
  }
  return 0;
}
