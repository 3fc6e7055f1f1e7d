#pragma once

#include <optional>
#include <utility>

// What the operating system says about the terminal behind a file descriptor.
namespace platform {

// Whether the descriptor is attached to a terminal.
bool isTerminal(int fd);
// Columns and rows of the terminal on the descriptor; nullopt when it has none or its size
// cannot be read.
std::optional<std::pair<int, int>> terminalSize(int fd);

}  // namespace platform
