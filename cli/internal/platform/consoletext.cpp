#include "cli/internal/platform/consoletext.h"

namespace platform {
namespace {

// How many bytes the sequence that `lead` starts takes; 0 when it starts none.
size_t utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) {
    return 2;
  }
  if (lead >= 0xe0 && lead <= 0xef) {
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    return 4;
  }
  return 0;
}

bool isUtf8Continuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

}  // namespace

size_t completeUtf8Length(std::string_view bytes) {
  // Only the last three bytes can belong to a sequence still missing a byte.
  const size_t first = bytes.size() > 3 ? bytes.size() - 3 : 0;
  for (size_t start = bytes.size(); start-- > first;) {
    const auto byte = static_cast<unsigned char>(bytes[start]);
    if (isUtf8Continuation(byte)) {
      continue;
    }
    const size_t needed = utf8SequenceLength(byte);
    return needed > bytes.size() - start ? start : bytes.size();
  }
  return bytes.size();
}

std::optional<std::string> typedText(std::string_view utf8) {
  if (utf8.starts_with('\x1a')) {
    return std::nullopt;
  }
  std::string text;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      continue;
    }
    text += utf8[i];
  }
  return text;
}

}  // namespace platform
