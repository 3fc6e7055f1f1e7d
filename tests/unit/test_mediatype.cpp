/*
 * Checks how file names map to media types. typeForName takes the last extension, dot included,
 * and looks it up in a Table first as written and then lower-cased. With the builtin table, a name
 * with no usable extension gets application/octet-stream. parseMimeTypes builds a Table from
 * mime.types text, and overlay lays one table over another.
 */
#include <gtest/gtest.h>

#include "cli/internal/mediatype/mediatype.h"

namespace {

using mediatype::Table;

TEST(MediaType, BuiltinTableByExtensionAsWrittenThenLowerCase) {
  const Table& table = mediatype::builtinTable();
  // Only the last extension of the last path component counts. archive.tar.gz looks up ".gz", and
  // dir.png/notes has no extension at all. Both get octet-stream, as do README and "trailing.".
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"shot.png", "image/png"},
      {"SHOT.PNG", "image/png"},
      {"photo.JpEg", "image/jpeg"},
      {"page.html", "text/html; charset=utf-8"},
      {"data.json", "application/json"},
      {"app.mjs", "text/javascript; charset=utf-8"},
      {"archive.tar.gz", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"dir.png/notes", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mediatype::typeForName(c.name, table), c.type) << c.name;
  }
}

TEST(MediaType, ExtensionAsWrittenWinsOverItsLowerCase) {
  // f.Ab finds ".Ab" exactly. f.AB has no exact entry, so its lower case ".ab" is used.
  Table table = {{".Ab", "x/as-written"}, {".ab", "x/lower"}};
  EXPECT_EQ(mediatype::typeForName("f.Ab", table), "x/as-written");
  EXPECT_EQ(mediatype::typeForName("f.AB", table), "x/lower");
}

TEST(MediaType, ParsesMimeTypesFiles) {
  Table table = mediatype::parseMimeTypes(
      "# comment line\n"
      "image/png\t\t\t\tpng\n"
      "application/xml  xml xsd   # trailing comment\n"
      "text/plain txt\r\n"
      "image/x-other png\n"
      "lonely/type\n"
      "notatype ext\n");
  // Comments, trailing "# ..." text and a closing \r are dropped, and tabs or runs of spaces
  // separate the fields. The first type named for an extension keeps it, so image/x-other loses
  // png. A type with no extensions, or a word without a slash, adds nothing.
  Table expected = {{".png", "image/png"},
                    {".xml", "application/xml"},
                    {".xsd", "application/xml"},
                    {".txt", "text/plain"}};
  EXPECT_EQ(table, expected);
}

TEST(MediaType, SystemTypesTakePrecedenceOverTheBuiltinOnes) {
  Table system = {{".xml", "application/xml"}, {".txt", "text/plain"}};
  // The second table wins for each extension it has. Builtin entries it lacks, such as .png, stay.
  Table merged = mediatype::overlay(mediatype::builtinTable(), system);
  EXPECT_EQ(mediatype::typeForName("a.xml", merged), "application/xml");
  EXPECT_EQ(mediatype::typeForName("a.txt", merged), "text/plain");
  EXPECT_EQ(mediatype::typeForName("a.PNG", merged), "image/png");
}

}  // namespace
