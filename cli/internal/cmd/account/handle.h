#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/internal/api/client.h"

namespace cmd::account {

// A handle as typed ("  @Ana ") in the form the service takes: trimmed, lower case, without
// one leading '@'.
std::string normalizeHandle(std::string_view typed);
// "Handle set: @name" with its label styled, and a line break.
std::string handleSetLine(const std::string& handle);

// How a handle prompt talks to the user: onboarding and login word it differently.
struct HandlePrompt {
  std::istream& in;                                // the answers
  std::ostream& out;                               // the "@" prompt
  std::function<void(std::string_view)> complain;  // an empty or refused handle
  std::string endOfInput;                          // the failure when input ends first
};
// Prompts until the service accepts a handle (`user.set_handle`) and returns it; the end of
// input ends the command with `endOfInput` instead of asking for ever.
std::string askHandleUntilAccepted(const api::Client& client, const HandlePrompt& prompt);

}  // namespace cmd::account
