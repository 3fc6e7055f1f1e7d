#pragma once

// The process's standard streams.
namespace platform {

// Readies the standard streams before anything is written: on Windows they pass bytes
// unchanged (no carriage return added before a line feed), and a console shows UTF-8 text and
// colour sequences (the console is put back as it was at exit). Nothing to do on POSIX
// systems.
void prepareStandardStreams();

// Whether the descriptor is open.
bool isOpen(int fd);

}  // namespace platform
