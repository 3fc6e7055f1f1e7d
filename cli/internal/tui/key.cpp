/*
 * Decodes raw terminal input into KeyMsg values one step at a time. parseAt looks at the first
 * byte: ESC goes to parseEscape (which branches to CSI, SS3 or an Alt prefix), other bytes from
 * 0x80 go to parseUtf8, and the rest are plain or control keys. Each step either yields a key,
 * skips bytes it does not know, or reports that the input ends mid-sequence. decodeKeys loops over
 * these steps, stops at an incomplete one while more bytes may still come, and otherwise resolves
 * it with flushUnfinished.
 */
#include "cli/internal/tui/key.h"

#include <charconv>
#include <utility>

#include <utf8proc.h>

#include "cli/internal/tui/text.h"

namespace tui {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// One decoding step at the start of the input.
struct Step {
  // Key carries `key`, Skip drops `length` bytes, and Incomplete has length 0 and asks for more
  // input.
  enum Kind { Key, Skip, Incomplete } kind;
  size_t length = 0;
  KeyMsg key;
};

Step keyStep(size_t length, std::string name, bool paste = false) {
  return {Step::Key, length, KeyMsg{std::move(name), paste}};
}
Step skipStep(size_t length) {
  return {Step::Skip, length, {}};
}
Step incompleteStep() {
  return {Step::Incomplete, 0, {}};
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}
bool isPrintableAscii(char c) {
  return c >= 0x20 && c < 0x7f;
}

std::string controlName(unsigned char c) {
  switch (c) {
    case 0x00:
      return "ctrl+@";
    case 0x08:
    case 0x7f:
      return "backspace";
    case 0x09:
      return "tab";
    case 0x0a:
    case 0x0d:
      return "enter";
    case 0x1c:
      return "ctrl+\\";
    case 0x1d:
      return "ctrl+]";
    case 0x1e:
      return "ctrl+^";
    case 0x1f:
      return "ctrl+_";
    default:
      // Reached for 0x01 to 0x1a except the keys named above, so 'a' + c - 1 gives the letter:
      // 0x03 becomes "ctrl+c".
      return std::string("ctrl+") + static_cast<char>('a' + c - 1);
  }
}

Step parseUtf8(std::string_view in) {
  auto lead = static_cast<unsigned char>(in[0]);
  // The length comes from the lead byte: 0xC0 to 0xDF gives 2, 0xE0 to 0xEF gives 3 and 0xF0 and
  // above gives 4, while a stray continuation byte (0x80 to 0xBF) gives 0.
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (need == 0 || lead > 0xF4) {
    return skipStep(1);
  }
  // At the end of the input the step waits only if every byte so far is a continuation byte;
  // otherwise the lead byte alone is skipped and decoding resumes at the next byte.
  if (in.size() < need) {
    for (size_t i = 1; i < in.size(); ++i) {
      if (!isContinuation(static_cast<unsigned char>(in[i]))) {
        return skipStep(1);
      }
    }
    return incompleteStep();
  }
  utf8proc_int32_t cp = -1;
  utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(in.data()),
                                             static_cast<utf8proc_ssize_t>(need), &cp);
  // When utf8proc does not decode exactly `need` bytes, only the lead byte is dropped, so the
  // bytes after it get a chance of their own.
  if (length != static_cast<utf8proc_ssize_t>(need)) {
    return skipStep(1);
  }
  if (cp < 0xA0) {
    return skipStep(need);  // C1 control characters type nothing
  }
  return keyStep(need, std::string(in.substr(0, need)));
}

// "ctrl+", "alt+", "shift+" for an xterm modifier parameter (1 + a bit set).
std::string modifierPrefix(int parameter) {
  // The parameter is 1 plus bits shift=1, alt=2, ctrl=4: 5 gives "ctrl+", 3 gives "alt+" and 8
  // gives "ctrl+alt+shift+".
  int bits = parameter - 1;
  std::string prefix;
  if (bits & 4) {
    prefix += "ctrl+";
  }
  if (bits & 2) {
    prefix += "alt+";
  }
  if (bits & 1) {
    prefix += "shift+";
  }
  return prefix;
}

std::string_view letterKey(char final) {
  switch (final) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return "";
  }
}

std::string_view tildeKey(int number) {
  // 1 and 7 both name home and 4 and 8 both name end; a number not in this table gives an empty
  // name, and the sequence is then skipped.
  static constexpr std::pair<int, std::string_view> kKeys[] = {
      {1, "home"},   {2, "insert"}, {3, "delete"}, {4, "end"},  {5, "pgup"},
      {6, "pgdown"}, {7, "home"},   {8, "end"},    {11, "f1"},  {12, "f2"},
      {13, "f3"},    {14, "f4"},    {15, "f5"},    {17, "f6"},  {18, "f7"},
      {19, "f8"},    {20, "f9"},    {21, "f10"},   {23, "f11"}, {24, "f12"}};
  for (const auto& [n, name] : kKeys) {
    if (n == number) {
      return name;
    }
  }
  return "";
}

// Up to two numeric parameters "a;b"; false when the parameters are anything else.
bool parseParameters(std::string_view params, int& first, int& second) {
  // Missing parameters default to 1, so "" and ";5" both parse. A third parameter ("1;5;2") leaves
  // "5;2" for `b`, and that fails.
  first = 1;
  second = 1;
  size_t semicolon = params.find(';');
  std::string_view a = params.substr(0, semicolon);
  std::string_view b = semicolon == std::string_view::npos ? "" : params.substr(semicolon + 1);
  auto number = [](std::string_view text, int& out) {
    if (text.empty()) {
      return true;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
  };
  return number(a, first) && number(b, second);
}

std::string csiKeyName(std::string_view params, char final) {
  // CSI Z with no parameters is the back-tab sequence.
  if (final == 'Z' && params.empty()) {
    return "shift+tab";
  }
  int first = 1;
  int modifiers = 1;
  if (!parseParameters(params, first, modifiers)) {
    return "";
  }
  // Example: "ESC [1;5A" has final 'A' and modifiers 5, which gives "ctrl+up".
  std::string_view name = final == '~' ? tildeKey(first) : letterKey(final);
  if (name.empty()) {
    return "";
  }
  return modifierPrefix(modifiers) + std::string(name);
}

Step parseCsi(std::string_view in) {
  size_t i = 2;
  // A CSI sequence is parameter bytes 0x30 to 0x3F, then intermediate bytes 0x20 to 0x2F, then one
  // final byte 0x40 to 0x7E.
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3f) {
    ++i;
  }
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2f) {
    ++i;
  }
  if (i >= in.size()) {
    return incompleteStep();
  }
  char final = in[i];
  // Any other byte breaks the sequence: the bytes before it are skipped and the stray byte is
  // decoded as the next step.
  if (final < 0x40 || final > 0x7e) {
    return skipStep(i);
  }
  std::string_view params = in.substr(2, i - 2);
  size_t length = i + 1;
  // For a bracketed paste, everything up to the end marker becomes one KeyMsg and an empty paste
  // is skipped. The step stays incomplete until the marker arrives.
  if (final == '~' && params == "200") {
    size_t end = in.find(kPasteEnd, length);
    if (end == std::string_view::npos) {
      return incompleteStep();
    }
    size_t total = end + kPasteEnd.size();
    return end == length ? skipStep(total)
                         : keyStep(total, std::string(in.substr(length, end - length)), true);
  }
  std::string name = csiKeyName(params, final);
  return name.empty() ? skipStep(length) : keyStep(length, std::move(name));
}

Step parseSs3(std::string_view in) {
  if (in.size() < 3) {
    return incompleteStep();
  }
  std::string_view name = letterKey(in[2]);
  // An unknown byte after ESC O is read as Alt+O, leaving that byte for the next step.
  return name.empty() ? keyStep(2, "alt+O") : keyStep(3, std::string(name));
}

Step parseAt(std::string_view in);

Step parseEscape(std::string_view in) {
  if (in.size() == 1) {
    return incompleteStep();
  }
  if (in[1] == '[') {
    return parseCsi(in);
  }
  if (in[1] == 'O') {
    return parseSs3(in);
  }
  // ESC ESC: the first ESC is a plain Escape and the second starts the next step.
  if (in[1] == kEsc) {
    return keyStep(1, "esc");
  }
  // Any other byte after ESC makes Alt plus the next key. If that key would be skipped (a C1
  // control, say), the ESC stands alone.
  Step inner = parseAt(in.substr(1));
  switch (inner.kind) {
    case Step::Incomplete:
      return inner;
    case Step::Skip:
      return keyStep(1, "esc");
    case Step::Key:
      break;
  }
  return keyStep(1 + inner.length, "alt+" + inner.key.key);
}

Step parseAt(std::string_view in) {
  auto c = static_cast<unsigned char>(in[0]);
  if (c == kEsc) {
    return parseEscape(in);
  }
  if (c < 0x20 || c == 0x7f) {
    return keyStep(1, controlName(c));
  }
  if (c < 0x80) {
    return keyStep(1, std::string(1, static_cast<char>(c)));
  }
  return parseUtf8(in);
}

// What an unfinished sequence at the end of the input is once no more bytes are coming.
Step flushUnfinished(std::string_view in) {
  // An incomplete step starts with either ESC or a UTF-8 lead byte, and a lead byte is dropped.
  if (in[0] != kEsc) {
    return skipStep(1);  // the start of a UTF-8 character
  }
  if (in.starts_with(kPasteStart)) {
    return in.size() == kPasteStart.size()
               ? skipStep(in.size())
               : keyStep(in.size(), std::string(in.substr(kPasteStart.size())), true);
  }
  // A stalled "ESC [" or "ESC O" becomes "alt+[" or "alt+O", and the bytes after those two are
  // decoded normally.
  if (in.size() >= 2 && isPrintableAscii(in[1])) {
    return keyStep(2, std::string("alt+") + in[1]);
  }
  // This covers a lone ESC, or an ESC before a partial UTF-8 character, which then gets flushed in
  // the next step.
  return keyStep(1, "esc");
}

}  // namespace

std::string typedText(const KeyMsg& key) {
  if (key.paste) {
    return key.key;
  }
  // Named keys such as "up" or "ctrl+a" have more than one character, so only a single character
  // can be typed text.
  bool oneCharacter = !key.key.empty() && charCount(key.key) == 1;
  auto first = static_cast<unsigned char>(oneCharacter ? key.key[0] : 0);
  return oneCharacter && first >= 0x20 && first != 0x7f ? key.key : "";
}

DecodedKeys decodeKeys(std::string_view bytes, std::chrono::milliseconds sinceLastByte) {
  // From kEscapeDelay on, an unfinished sequence is resolved instead of being kept for the next
  // read.
  const bool noMoreComing = sinceLastByte >= kEscapeDelay;
  DecodedKeys decoded;
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::string_view rest = bytes.substr(pos);
    Step step = parseAt(rest);
    if (step.kind == Step::Incomplete) {
      if (!noMoreComing) {
        break;
      }
      // flushUnfinished always returns a length of at least 1, so this loop always advances.
      step = flushUnfinished(rest);
    }
    if (step.kind == Step::Key) {
      decoded.keys.push_back(std::move(step.key));
    }
    pos += step.length;
  }
  decoded.consumed = pos;
  return decoded;
}

}  // namespace tui
