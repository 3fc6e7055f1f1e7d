/*
 * Checks the JSON decoding wrapper. A depth check scans the raw text before any parsing. decode
 * returns an empty result when text is rejected and writes the reason into an optional string.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/jsonenc/decode.h"

namespace {

// Builds depth nested levels around a 1, with arrays at even levels and {"k": objects at odd ones.
// For example, depth 3 gives [{"k":[1]}].
std::string nested(int depth, std::string_view inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) {
    text += i % 2 == 0 ? "[" : "{\"k\":";
  }
  text += inner.empty() ? "1" : inner;
  for (int i = depth - 1; i >= 0; --i) {
    text += i % 2 == 0 ? "]" : "}";
  }
  return text;
}

TEST(JsonDecode, NestingIsBoundedBeforeParsing) {
  EXPECT_FALSE(jsonenc::nestedTooDeeply(nested(jsonenc::kMaxDepth)));
  EXPECT_TRUE(jsonenc::nestedTooDeeply(nested(jsonenc::kMaxDepth + 1)));
  // Brackets inside strings, escaped quotes included, are text.
  std::string quoted = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
  EXPECT_FALSE(jsonenc::nestedTooDeeply(quoted));
  EXPECT_TRUE(jsonenc::decode(quoted));

  std::string why;
  EXPECT_TRUE(jsonenc::decode(nested(jsonenc::kMaxDepth), &why));
  // A million levels is refused by the depth check with its own message, not by a parser error.
  EXPECT_FALSE(jsonenc::decode(nested(1000000), &why));
  EXPECT_EQ(why, "nested more than 64 levels deep");
}

TEST(JsonDecode, ReportsWhyTextIsNotJson) {
  struct Case {
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"{\"a\":1e400}", "number overflow parsing '1e400'"},
      {"[1,]",
       "parse error at line 1, column 4: syntax error while parsing value - unexpected "
       "']'; expected '[', '{', or a literal"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(jsonenc::decode(c.text, &why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  // Accepted text decodes to the same value the library's own parser gives.
  EXPECT_EQ(*jsonenc::decode(R"({"a":[1,"x"]})"), nlohmann::json::parse(R"({"a":[1,"x"]})"));
}

}  // namespace
