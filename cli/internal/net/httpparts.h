#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/net/http.h"

// What every transport makes of an exchange the same way, whatever carries its bytes.
namespace net {

bool isSuccess(int status);

// How much of a body that is not streamed is kept in memory. An error page (the status is not
// a success) is only ever quoted, so its beginning is enough; a success read whole (an API
// reply, a manifest) larger than any sane reply is not one.
constexpr size_t kKeptErrorBody = 64 * 1024;
constexpr size_t kKeptReplyBody = 64 * 1024 * 1024;

// Adds a piece of the body of a reply of `status` to `resp`; false once the body has gone
// past its limit: it then holds what fits, `resp.cut` is set, and nothing more is to be read.
bool keepBody(Response& resp, int status, std::string_view piece);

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

// The status of a reply's status line ("HTTP/1.1 407 Proxy Authentication Required"); 0 when
// the line is not one.
int parseStatusLine(std::string_view line);

// The headers of a reply's head: its status line, then header lines, each ended by a line feed.
std::vector<Header> parseHead(std::string_view head);

}  // namespace net
