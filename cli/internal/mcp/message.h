#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON-RPC 2.0 messages, one per line: reading what a client sent, building what we answer.
namespace mcp {

using json = nlohmann::json;

enum ErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
};

struct Message {
  enum class Kind {
    Request,       // has an id and wants exactly one answer
    Notification,  // no id; never answered
    Response,      // an answer to a request; we send none, so it is ignored
    Invalid,       // answered with `rejection`
  };
  Kind kind = Kind::Invalid;
  json id;  // string or integer for a request; for an invalid message the id when readable
  std::string method;
  json params;     // null when absent
  json rejection;  // the error response for an invalid message
};

// Reads one line. Anything that is not a single well-formed request, notification or
// response is Invalid: not JSON, nested too deeply, a batch, a non-object, a wrong
// `jsonrpc`, a missing or non-text `method`, an id that is neither text nor an integer.
Message readMessage(std::string_view line);

json resultResponse(const json& id, json result);
json errorResponse(const json& id, int code, std::string_view message);
json notification(std::string_view method, json params);

}  // namespace mcp
