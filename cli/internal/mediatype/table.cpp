/*
 * Holds the built-in extension table, parses mime.types text, merges tables and resolves a name's
 * type. parseMimeTypes cuts text into lines and wordsOf cuts each line into words before any "#".
 * typeForName takes the extension from the last dot and asks a Lookup as written, then in lower
 * case; the Table overload builds that Lookup from typeIn.
 */
#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/internal/mediatype/mediatype.h"

namespace mediatype {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words of one line, up to a comment.
std::vector<std::string_view> wordsOf(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  size_t i = 0;
  // Each pass skips blanks, then takes one run of non-blanks; trailing blanks give an empty run,
  // which is dropped, so " a\tb " yields "a" and "b".
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) {
      ++i;
    }
    size_t start = i;
    while (i < line.size() && !isBlank(line[i])) {
      ++i;
    }
    if (i > start) {
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  // Bytes go through unsigned char so values above 127 are valid input to std::tolower.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

const Table& builtinTable() {
  static const Table table = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
  return table;
}

Table parseMimeTypes(std::string_view text) {
  Table table;
  while (!text.empty()) {
    size_t end = text.find('\n');
    auto words = wordsOf(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (words.size() < 2 || words[0].find('/') == std::string_view::npos) {
      continue;
    }
    for (size_t i = 1; i < words.size(); ++i) {
      // emplace leaves an existing key alone, so the first type listed for an extension stays.
      table.emplace("." + std::string(words[i]), std::string(words[0]));
    }
  }
  return table;
}

Table overlay(const Table& base, const Table& preferred) {
  Table merged = preferred;
  // insert skips keys already present, so base only fills extensions that preferred lacks.
  merged.insert(base.begin(), base.end());
  return merged;
}

std::string typeForName(std::string_view name, const Lookup& lookup) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return kDefault;
  }
  std::string ext(name.substr(dot));
  // For "photo.PNG" the key ".PNG" is tried first, then ".png"; a name with no dot never reaches
  // here.
  for (const std::string& key : {ext, lowerASCII(ext)}) {
    if (auto type = lookup(key)) {
      return *type;
    }
  }
  return kDefault;
}

std::optional<std::string> typeIn(const Table& table, const std::string& extension) {
  if (auto it = table.find(extension); it != table.end()) {
    return it->second;
  }
  return std::nullopt;
}

std::string typeForName(std::string_view name, const Table& table) {
  return typeForName(name, [&table](const std::string& ext) { return typeIn(table, ext); });
}

}  // namespace mediatype
