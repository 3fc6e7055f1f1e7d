#pragma once

#include <string>
#include <string_view>

// How Windows reads file names and paths, as plain text rules. They decide the same on every
// system, so they are tested everywhere; the Windows build applies them (localnames_windows.cpp).
namespace platform::winnames {

// `name` made a plain file name Windows creates as it is written, in the folder it is created
// in: each of <>:"/\|?* and each control character becomes "_" (so "C:x" is no longer
// relative to C:'s own folder and "a:b" no stream of "a"), trailing dots and spaces go (the
// system drops them), and a device name (CON, NUL.txt, COM1, ...) gets a leading "_". Empty
// when nothing is left.
std::string plainFileName(std::string_view name);

// Whether `name` (one path element) opens one of the devices Windows keeps in every folder:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with the superscript digits
// 1-3), in any case, alone or before an extension.
bool isDeviceName(std::string_view name);

// Whether opening `path` could reach something other than a file on a disk of this machine:
// UNC paths (two leading separators, "\\?\UNC\..."), which make the system connect to the
// named host and offer it the user's credentials, and device paths ("\\.\...", "\\?\..."
// other than a drive's "\\?\C:\...", NT's "\??\...", a device name as the last element).
bool leavesLocalFiles(std::string_view path);

}  // namespace platform::winnames
