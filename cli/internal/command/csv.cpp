#include "cli/internal/command/command.h"

namespace command {

namespace {

// Reads a quoted field starting at the opening quote; "" inside stands for one quote.
// Leaves `pos` after the closing quote. nullopt when the quote is never closed.
std::optional<std::string> readQuoted(const std::string& text, size_t& pos) {
  std::string field;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '"') {
      field += text[pos];
    } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
      field += '"';
      ++pos;
    } else {
      ++pos;
      return field;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> splitCSV(const std::string& value) {
  std::vector<std::string> fields;
  if (value.empty()) {
    return fields;
  }
  size_t pos = 0;
  for (;;) {
    if (pos < value.size() && value[pos] == '"') {
      auto field = readQuoted(value, pos);
      // A closing quote must end the field.
      if (!field || (pos < value.size() && value[pos] != ',')) {
        return std::nullopt;
      }
      fields.push_back(std::move(*field));
    } else {
      const size_t end = std::min(value.find(',', pos), value.size());
      std::string field = value.substr(pos, end - pos);
      // A quote is only allowed around a whole field.
      if (field.find('"') != std::string::npos) {
        return std::nullopt;
      }
      fields.push_back(std::move(field));
      pos = end;
    }
    if (pos >= value.size()) {
      return fields;
    }
    ++pos;  // the comma
  }
}

}  // namespace command
