// The configuration decoder on any file content: whatever decodes encodes to a file that
// decodes to the same record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/internal/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<config::Config> decoded = config::decode(text);
  if (!decoded) {
    return 0;
  }
  const std::string encoded = config::encode(*decoded);
  std::optional<config::Config> again = config::decode(encoded);
  if (!again || config::encode(*again) != encoded) {
    __builtin_trap();
  }
  return 0;
}
