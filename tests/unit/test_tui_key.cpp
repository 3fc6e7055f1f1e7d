/*
 * Checks decodeKeys, which turns raw terminal input bytes into KeyMsg names plus a count of bytes
 * consumed, and typedText. The second argument is the time since the bytes arrived. An unfinished
 * escape sequence or UTF-8 character is left unconsumed until the escape delay has passed, then
 * flushed as whatever it can be. The caller keeps the unconsumed tail and passes it again with the
 * next bytes. Sequences that are not recognised are consumed without producing a key.
 */
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/tui/key.h"

namespace {

using std::chrono::milliseconds;
using tui::decodeKeys;
using tui::KeyMsg;

// Keeps only the key names, ignoring the paste flag, so the lists of cases stay short.
std::vector<std::string> names(const tui::DecodedKeys& decoded) {
  std::vector<std::string> out;
  for (const KeyMsg& key : decoded.keys) {
    out.push_back(key.key);
  }
  return out;
}

struct KeyCase {
  std::string bytes;
  std::vector<std::string> keys;
};

// gtest calls this to print a failing parameter, showing its bytes with escapes spelled out.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.bytes);
}

class DecodeComplete : public testing::TestWithParam<KeyCase> {};

// With no time waited, complete input must still be fully consumed, which proves that nothing
// finished is ever held back.
TEST_P(DecodeComplete, NamesEveryKeyAndUsesAllBytes) {
  const KeyCase& c = GetParam();
  tui::DecodedKeys decoded = decodeKeys(c.bytes, milliseconds(0));
  EXPECT_EQ(names(decoded), c.keys);
  EXPECT_EQ(decoded.consumed, c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Printable, DecodeComplete,
                         testing::Values(KeyCase{"j", {"j"}}, KeyCase{"J", {"J"}},
                                         KeyCase{"/", {"/"}}, KeyCase{" ", {" "}},
                                         KeyCase{"é", {"é"}}, KeyCase{"日", {"日"}},
                                         KeyCase{"😀", {"😀"}}, KeyCase{"jk", {"j", "k"}},
                                         KeyCase{"aé日", {"a", "é", "日"}}));

// CR and LF are both enter, and DEL and BS are both backspace. Other C0 bytes become ctrl+ the
// matching character, so NUL is ctrl+@ and 0x1c is ctrl+\.
INSTANTIATE_TEST_SUITE_P(Control, DecodeComplete,
                         testing::Values(KeyCase{"\r", {"enter"}}, KeyCase{"\n", {"enter"}},
                                         KeyCase{"\t", {"tab"}}, KeyCase{"\x7f", {"backspace"}},
                                         KeyCase{"\x08", {"backspace"}},
                                         KeyCase{"\x03", {"ctrl+c"}}, KeyCase{"\x13", {"ctrl+s"}},
                                         KeyCase{"\x01", {"ctrl+a"}}, KeyCase{"\x1a", {"ctrl+z"}},
                                         KeyCase{std::string(1, '\0'), {"ctrl+@"}},
                                         KeyCase{"\x1c", {"ctrl+\\"}},
                                         KeyCase{"\x1f", {"ctrl+_"}}));

// CSI and SS3 forms of the same key give the same name. In "1;N", the modifier is N minus 1 read
// as bits: shift 1, alt 2, ctrl 4. For example, 8 is 1 + 1 + 2 + 4, which gives ctrl+alt+shift.
// Several keys in one read are split apart.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeComplete,
    testing::Values(
        KeyCase{"\x1b[A", {"up"}}, KeyCase{"\x1b[B", {"down"}}, KeyCase{"\x1b[C", {"right"}},
        KeyCase{"\x1b[D", {"left"}}, KeyCase{"\x1bOA", {"up"}}, KeyCase{"\x1bOB", {"down"}},
        KeyCase{"\x1bOC", {"right"}}, KeyCase{"\x1bOD", {"left"}}, KeyCase{"\x1b[H", {"home"}},
        KeyCase{"\x1b[F", {"end"}}, KeyCase{"\x1bOH", {"home"}}, KeyCase{"\x1bOF", {"end"}},
        KeyCase{"\x1b[1~", {"home"}}, KeyCase{"\x1b[7~", {"home"}}, KeyCase{"\x1b[4~", {"end"}},
        KeyCase{"\x1b[8~", {"end"}}, KeyCase{"\x1b[2~", {"insert"}}, KeyCase{"\x1b[3~", {"delete"}},
        KeyCase{"\x1b[5~", {"pgup"}}, KeyCase{"\x1b[6~", {"pgdown"}},
        KeyCase{"\x1b[Z", {"shift+tab"}}, KeyCase{"\x1bOP", {"f1"}}, KeyCase{"\x1b[15~", {"f5"}},
        KeyCase{"\x1b[24~", {"f12"}}, KeyCase{"\x1b[1;5C", {"ctrl+right"}},
        KeyCase{"\x1b[1;2A", {"shift+up"}}, KeyCase{"\x1b[1;3D", {"alt+left"}},
        KeyCase{"\x1b[1;8B", {"ctrl+alt+shift+down"}}, KeyCase{"\x1b[3;5~", {"ctrl+delete"}},
        KeyCase{"\x1b[Aq", {"up", "q"}}, KeyCase{"\x1b[A\x1b[B", {"up", "down"}}));

// ESC before any key gives alt+ that key. "\x1bOx" is not a known SS3 key, so it splits into alt+O
// followed by x.
INSTANTIATE_TEST_SUITE_P(
    Alt, DecodeComplete,
    testing::Values(KeyCase{"\x1bj", {"alt+j"}}, KeyCase{"\x1bJ", {"alt+J"}},
                    KeyCase{"\x1b/", {"alt+/"}}, KeyCase{"\x1b\xc3\xa9", {"alt+é"}},
                    KeyCase{"\x1b\r", {"alt+enter"}}, KeyCase{"\x1b\x7f", {"alt+backspace"}},
                    KeyCase{"\x1b\x01", {"alt+ctrl+a"}}, KeyCase{"\x1bOx", {"alt+O", "x"}}));

// An unknown CSI, a mouse report, a terminal reply, stray or invalid bytes, the C1 character
// U+0085 and an empty paste are all consumed without producing a key. In "\xc3(", the broken lead
// byte is dropped and "(" is kept.
INSTANTIATE_TEST_SUITE_P(Skipped, DecodeComplete,
                         testing::Values(KeyCase{"\x1b[99x", {}}, KeyCase{"\x1b[<0;10;5M", {}},
                                         KeyCase{"\x1b[?1;2c", {}}, KeyCase{"\xff", {}},
                                         KeyCase{"\x80", {}}, KeyCase{"\xc3(", {"("}},
                                         KeyCase{"\xc2\x85", {}},
                                         KeyCase{"\x1b[200~\x1b[201~", {}}));

TEST(DecodeKeys, BracketedPasteIsOneKeyWithTheText) {
  // Everything between the paste markers becomes one KeyMsg flagged as a paste, including newlines
  // and letters that would otherwise act as keys.
  tui::DecodedKeys decoded = decodeKeys("\x1b[200~q\nhello \xc3\xa9\x1b[201~j", milliseconds(0));
  ASSERT_EQ(decoded.keys.size(), 2u);
  EXPECT_EQ(decoded.keys[0], (KeyMsg{"q\nhello é", true}));
  EXPECT_EQ(decoded.keys[1], (KeyMsg{"j", false}));
}

struct TimedCase {
  std::string bytes;
  int sinceMs;
  std::vector<std::string> keys;
  size_t consumed;
};

void PrintTo(const TimedCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.bytes) << " after " << c.sinceMs << " ms";
}

class DecodeUnfinished : public testing::TestWithParam<TimedCase> {};

TEST_P(DecodeUnfinished, WaitsForTheRestUntilTheEscapeDelay) {
  const TimedCase& c = GetParam();
  tui::DecodedKeys decoded = decodeKeys(c.bytes, milliseconds(c.sinceMs));
  EXPECT_EQ(names(decoded), c.keys);
  EXPECT_EQ(decoded.consumed, c.consumed);
}

// A lone ESC waits at 49 ms and becomes esc at 50. ESC ESC gives esc for the first byte at once,
// because a second ESC cannot continue a sequence. After the delay, an unfinished CSI becomes
// alt+[ and then its remaining bytes as plain keys. A dangling UTF-8 lead byte is consumed with no
// key.
INSTANTIATE_TEST_SUITE_P(
    EscapeTiming, DecodeUnfinished,
    testing::Values(TimedCase{"\x1b", 0, {}, 0}, TimedCase{"\x1b", 49, {}, 0},
                    TimedCase{"\x1b", 50, {"esc"}, 1}, TimedCase{"\x1b", 400, {"esc"}, 1},
                    TimedCase{"a\x1b", 0, {"a"}, 1}, TimedCase{"a\x1b", 50, {"a", "esc"}, 2},
                    TimedCase{"\x1b\x1b", 0, {"esc"}, 1},
                    TimedCase{"\x1b\x1b", 50, {"esc", "esc"}, 2}, TimedCase{"\x1b[", 10, {}, 0},
                    TimedCase{"\x1b[", 60, {"alt+["}, 2}, TimedCase{"\x1b[1;5", 0, {}, 0},
                    TimedCase{"\x1b[1;5", 60, {"alt+[", "1", ";", "5"}, 5},
                    TimedCase{"\x1bO", 0, {}, 0}, TimedCase{"\x1bO", 60, {"alt+O"}, 2},
                    TimedCase{"\x1b\xc3", 0, {}, 0}, TimedCase{"\x1b\xc3", 60, {"esc"}, 2},
                    TimedCase{"\xe6\x97", 0, {}, 0}, TimedCase{"\xe6\x97", 60, {}, 2}));

TEST(DecodeKeys, UnfinishedPasteIsHeldThenDeliveredAsIs) {
  // The paste is held while its closing marker might still arrive. Once the delay has passed, it
  // is delivered with the text so far, and all 9 bytes are consumed: 6 for the marker and 3 for
  // the text.
  EXPECT_EQ(decodeKeys("\x1b[200~abc", milliseconds(0)).consumed, 0u);
  tui::DecodedKeys late = decodeKeys("\x1b[200~abc", milliseconds(60));
  ASSERT_EQ(late.keys.size(), 1u);
  EXPECT_EQ(late.keys[0], (KeyMsg{"abc", true}));
  EXPECT_EQ(late.consumed, 9u);
}

TEST(DecodeKeys, RandomBytesNeverCrashAndAlwaysProgress) {
  // The fixed seed makes every run see the same inputs. Every third round uses arbitrary bytes,
  // and the other rounds draw from bytes likely to form sequences.
  std::mt19937 random(20240531);
  const std::string alphabet =
      std::string("\x1b[O;~0123456789ABCDHFPZqj\r\x7f\xc3\xa9\xe6\x97\xa5") + std::string(1, '\0') +
      "\x80\xff\xf0\x9f\x98";
  std::uniform_int_distribution<size_t> length(0, 40);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (size_t n = length(random); n > 0; --n) {
      bytes += round % 3 == 0 ? static_cast<char>(anyByte(random)) : alphabet[pick(random)];
    }
    // Without waiting, the decoder may hold bytes back but never consumes more than it was given.
    tui::DecodedKeys waiting = decodeKeys(bytes, milliseconds(0));
    EXPECT_LE(waiting.consumed, bytes.size());
    // After the escape delay, every byte must be consumed and no key may have an empty name, so a
    // caller that keeps passing the tail always makes progress.
    tui::DecodedKeys flushed = decodeKeys(bytes, tui::kEscapeDelay);
    EXPECT_EQ(flushed.consumed, bytes.size()) << testing::PrintToString(bytes);
    for (const KeyMsg& key : flushed.keys) {
      EXPECT_FALSE(key.key.empty());
    }
  }
}

struct TypedCase {
  KeyMsg key;
  std::string text;
};

class TypedText : public testing::TestWithParam<TypedCase> {};

// typedText gives text only for a single printable character or a paste. Named keys, alt and ctrl
// chords, and esc give "". A paste whose text happens to be "up" still types "up".
TEST_P(TypedText, IsTheCharacterOrThePasteOnly) {
  EXPECT_EQ(tui::typedText(GetParam().key), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedText,
                         testing::Values(TypedCase{{"q"}, "q"}, TypedCase{{" "}, " "},
                                         TypedCase{{"é"}, "é"}, TypedCase{{"up"}, ""},
                                         TypedCase{{"alt+j"}, ""}, TypedCase{{"ctrl+c"}, ""},
                                         TypedCase{{"esc"}, ""}, TypedCase{{"up", true}, "up"}));

}  // namespace
