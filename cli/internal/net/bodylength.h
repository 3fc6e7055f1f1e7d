#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/net/http.h"

// Body lengths as HTTP declares them, for a transport whose own counts are narrower than the
// lengths a file may have.
namespace net {

// The number a Content-Length header's value declares; -1 (unknown) when it is not a plain
// decimal count or is too large to count in 63 bits.
int64_t parseContentLength(std::string_view value);

// The Content-Length header of a request body too long for a 32-bit count (4 GiB or more),
// which the request must then carry itself; nullopt when the length fits (or is unknown).
std::optional<Header> wideContentLength(int64_t length);

// Why a reply body that ended after `received` bytes is not whole: it stopped before the
// `declared` length. nullopt when it is whole or declared no length (-1).
std::optional<std::string> shortBody(int64_t received, int64_t declared);

}  // namespace net
