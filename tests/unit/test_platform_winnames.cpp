// Windows' rules for names and paths, checked on every system: they are plain text rules.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/internal/platform/winnames.h"

namespace {

using platform::winnames::isDeviceName;
using platform::winnames::leavesLocalFiles;
using platform::winnames::plainFileName;

TEST(WindowsNames, HostileNamesBecomePlainFileNames) {
  const struct {
    std::string name;
    std::string plain;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"résumé 日本 😀.txt", "résumé 日本 😀.txt"},
      {" leading space", " leading space"},
      {".hidden", ".hidden"},
      // A drive letter and a colon: relative to C:'s own folder, or a stream of "a".
      {"C:x.txt", "C_x.txt"},
      {"a:b", "a_b"},
      {"a:b:$DATA", "a_b_$DATA"},
      {"x?.txt", "x_.txt"},
      {"<>:\"/\\|?*", "_________"},
      {std::string("tab\there\x01\x1f\0z", 12), "tab_here___z"},
      {"del\x7f", "del\x7f"},
      // The system drops trailing dots and spaces.
      {"trail.", "trail"},
      {"trail. . ", "trail"},
      {"a.b ", "a.b"},
      // Devices, in any case, alone or before an extension.
      {"CON", "_CON"},
      {"con", "_con"},
      {"NUL.txt", "_NUL.txt"},
      {"nul.tar.gz", "_nul.tar.gz"},
      {"Aux .txt", "_Aux .txt"},
      {"PRN.", "_PRN"},
      {"COM1", "_COM1"},
      {"lpt9.log", "_lpt9.log"},
      {"COM\xC2\xB9", "_COM\xC2\xB9"},
      {"CONIN$", "_CONIN$"},
      {"conout$.txt", "_conout$.txt"},
      {"CON:", "CON_"},
      // Names that only start like a device.
      {"CONSOLE", "CONSOLE"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"NULL.txt", "NULL.txt"},
      {"my CON", "my CON"},
      // Nothing usable left.
      {"", ""},
      {"...", ""},
      {" . ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainFileName(c.name), c.plain) << c.name;
  }
}

TEST(WindowsNames, DeviceNamesAreKnownByTheirStem) {
  for (const char* device : {"CON", "prn", "Aux", "NUL", "nul.txt", "NUL .txt", "COM0", "com9.x",
                             "LPT1", "LPT\xC2\xB3", "CONIN$", "CONOUT$", "NUL:stream"}) {
    EXPECT_TRUE(isDeviceName(device)) << device;
  }
  for (const char* file : {"", "CO", "CONS", "COM", "COM10", "COMA", "LPT\xC2\xB4", "xNUL", "_CON",
                           "NUL_.txt", ".NUL"}) {
    EXPECT_FALSE(isDeviceName(file)) << file;
  }
}

TEST(WindowsNames, NetworkAndDevicePathsLeaveLocalFiles) {
  for (const char* path : {
           "\\\\host\\share\\x.txt",        // UNC
           "//host/share/x.txt",            // UNC with forward slashes
           "\\/host/share",                 // any mix of separators
           "/\\host\\share",                //
           "\\\\?\\UNC\\host\\share\\x",    // UNC without the system's rewriting
           "\\\\.\\pipe\\name",             // a device
           "\\\\.\\C:\\x.txt",              //
           "//./COM1",                      //
           "\\\\?\\GLOBALROOT\\Device\\x",  // a device without the rewriting
           "\\\\?\\Volume{0}\\x",           //
           "\\\\?\\C:",                     // the volume itself
           "\\??\\UNC\\host\\share\\x",     // NT's own form
           "\\??\\C:",                      //
           "\\\\",                          //
           "NUL",                           // devices in every folder
           "C:\\dir\\con.txt",              //
           "dir/COM1",                      //
           "C:NUL",                         //
       }) {
    EXPECT_TRUE(leavesLocalFiles(path)) << path;
  }
  for (const char* path : {
           "C:\\Users\\ana\\notes.txt",
           "C:/Users/ana/notes.txt",
           "\\\\?\\C:\\Users\\ana\\very\\long\\path.txt",  // a drive's path without the rewriting
           "\\??\\d:\\x.txt",
           "\\Users\\ana\\x.txt",  // rooted on the current drive
           "notes.txt",
           "dir\\CONSOLE.txt",
           "C:x.txt",
           "",
       }) {
    EXPECT_FALSE(leavesLocalFiles(path)) << path;
  }
}

}  // namespace
