#pragma once

// The daily release check run before ordinary commands, and the notice it leaves for after
// them.
namespace cmd {

// Reads the cached answer, or fetches the manifest once a day, and keeps the notice when a
// newer release exists.
void checkForUpdates();
// Prints the kept notice, if any, on standard error.
void printUpdateNotice();

}  // namespace cmd
