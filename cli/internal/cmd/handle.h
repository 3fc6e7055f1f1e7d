#pragma once

#include <string>
#include <string_view>

namespace cmd {

// A handle as typed ("  @Ana ") in the form the service takes: trimmed, lower case, without
// one leading '@'.
std::string normalizeHandle(std::string_view typed);
// "Handle set: @name" with its label styled, and a line break.
std::string handleSetLine(const std::string& handle);

}  // namespace cmd
