/*
 * Converts UTF-8 text to a path with pathFromUtf8 and back with utf8FromPath, after the path is
 * split into file name and parent or joined with another part. Each conversion must give back the
 * same bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/platform/paths.h"

// Paths keep UTF-8 names as they are, through every part a command takes of them.
namespace {

using platform::pathFromUtf8;
using platform::utf8FromPath;

TEST(PlatformPaths, NamesOutsideASCIIComeBackAsTheyWere) {
  for (const std::string name :
       {"José Müller", "Иван", "田中", "résumé 日本 😀.pdf", "plain.txt"}) {
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name)), name);
    const auto inFolder = pathFromUtf8("Ünïcode/" + name);
    EXPECT_EQ(utf8FromPath(inFolder.filename()), name);
    EXPECT_EQ(utf8FromPath(inFolder.parent_path()), "Ünïcode");
    // Joining a part and then taking the parent must leave the first name exactly as it was.
    EXPECT_EQ(utf8FromPath((pathFromUtf8(name) / ".config").parent_path()), name);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name + "/" + name).filename()), name);
  }
}

TEST(PlatformPaths, AnEmptyTextIsAnEmptyPath) {
  EXPECT_TRUE(pathFromUtf8("").empty());
  // A default-constructed path converts to empty text.
  EXPECT_EQ(utf8FromPath({}), "");
}

}  // namespace
