#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/net/http.h"

// What every transport makes of an exchange the same way, whatever carries its bytes.
namespace net {

bool isSuccess(int status);

// A failed exchange: no status, and the transport's description of what went wrong.
Response failedResponse(Failure failure, std::string text);

// What an exchange that nothing moved on for `limit` reports.
std::string stallText(std::chrono::milliseconds limit);

// False when the name or the value holds a line break, which would let it add headers of its
// own (a content type taken from a reply, say).
bool isSafeHeader(const Header& header);

// A line of a reply's head without the spaces and line end around it.
std::string_view trimHeaderLine(std::string_view line);

// The header of a "Name: value" line; nullopt for a line without a colon.
std::optional<Header> parseHeaderLine(std::string_view line);

}  // namespace net
