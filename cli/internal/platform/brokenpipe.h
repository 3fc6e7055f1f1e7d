#pragma once

// Writing to a pipe whose reader has gone.
namespace platform {

// From now on such a write fails with an error instead of ending the process by a signal, so
// that the program can report it (a command) or end in order (the MCP server). Called once at
// start-up.
void failWritesToClosedPipes();

}  // namespace platform
