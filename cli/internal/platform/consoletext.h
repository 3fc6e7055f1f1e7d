#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text between the program's UTF-8 and a console that takes and gives UTF-16 (Windows): the
// pieces that decide what reaches the console and what a typed line becomes. Pure, so they
// are tested on any system.
namespace platform {

// The length of the longest prefix of `bytes` that does not end inside a UTF-8 sequence. The
// rest (at most three bytes that a later write may complete) waits; bytes that can never
// complete a sequence are not held back.
size_t completeUtf8Length(std::string_view bytes);

// What a line read from the console is to the program: CR LF becomes LF, and a line that
// starts with Ctrl+Z ends the input (nullopt), as the C runtime reads a console.
std::optional<std::string> typedText(std::string_view utf8);

}  // namespace platform
