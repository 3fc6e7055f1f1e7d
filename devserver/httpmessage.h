#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

// HTTP/1.1 message heads: parsing what a client sends and formatting what the server answers.
namespace devserver {

// Header names lower-cased; repeated headers joined with ", ".
using Headers = std::map<std::string, std::string>;

// Requests whose head (request line and headers) is longer than this are refused.
inline constexpr size_t kMaxHeadSize = 16 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // target up to '?'
  std::string query;   // after '?', without it
  Headers headers;
  int64_t contentLength = 0;
  bool expectContinue = false;
  bool keepAlive = false;  // HTTP/1.1 without "Connection: close": the client may send more

  // The header's value, "" when absent.
  std::string header(const std::string& lowerName) const;
};

// Why a head was refused: the status to answer with and a short reason.
struct HeadError {
  int status;
  std::string message;
};

// Parses a request head: the text before the empty line that ends it, lines ending in CRLF.
std::variant<HttpRequest, HeadError> parseHead(std::string_view head);

// The reply head for a body of `length` bytes. `keepOpen` tells the client whether the
// connection stays open for its next request.
std::string responseHead(int status, std::string_view contentType, int64_t length, bool keepOpen,
                         const Headers& extra = {});

std::string_view reasonPhrase(int status);

}  // namespace devserver
