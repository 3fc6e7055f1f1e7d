/*
 * Classifies one line of input as a JSON-RPC Message and builds the reply objects. readMessage
 * rejects depth, parse, batch and non-object failures with a null id. readObject then checks
 * jsonrpc, separates responses, validates method and id, and moves params out of the parsed value.
 * An invalid message carries a ready error response in rejection for the caller to send.
 */
#include "cli/internal/mcp/message.h"

#include <optional>
#include <utility>

#include "cli/internal/jsonenc/decode.h"

namespace mcp {

namespace {

bool validId(const json& id) {
  return id.is_string() || id.is_number_integer();
}

Message invalid(const json& id, int code, std::string_view text) {
  Message m;
  m.kind = Message::Kind::Invalid;
  m.id = id;
  m.rejection = errorResponse(id, code, text);
  return m;
}

// A response from the client would answer a request of ours; we send none, and answering a
// response could start an endless exchange of errors.
bool isResponse(const json& msg) {
  return !msg.contains("method") && (msg.contains("result") || msg.contains("error"));
}

Message readObject(json& msg) {
  // The id is read early so that a rejection for a bad jsonrpc or method can still echo the
  // client's id. An id of any other type becomes null.
  json id = msg.contains("id") && validId(msg.at("id")) ? msg.at("id") : json();
  auto version = msg.find("jsonrpc");
  if (version == msg.end() || *version != "2.0") {
    return invalid(id, InvalidRequest, "Invalid Request: jsonrpc must be \"2.0\"");
  }
  if (isResponse(msg)) {
    Message m;
    m.kind = Message::Kind::Response;
    m.id = id;
    return m;
  }
  auto method = msg.find("method");
  if (method == msg.end() || !method->is_string()) {
    return invalid(id, InvalidRequest, "Invalid Request: method must be a string");
  }
  if (msg.contains("id") && !validId(msg.at("id"))) {
    // Reached when id is present but neither string nor integer, including an explicit null, 1.5
    // or an object. That id cannot be echoed, so the error carries null.
    return invalid(json(), InvalidRequest, "Invalid Request: id must be a string or an integer");
  }
  Message m;
  m.kind = msg.contains("id") ? Message::Kind::Request : Message::Kind::Notification;
  m.id = id;
  m.method = method->get<std::string>();
  if (auto params = msg.find("params"); params != msg.end()) {
    m.params = std::move(*params);  // may be large: moved, not copied
  }
  return m;
}

}  // namespace

Message readMessage(std::string_view line) {
  // Checked before parsing, which would build every level first.
  if (jsonenc::nestedTooDeeply(line)) {
    return invalid(json(), InvalidRequest, "Invalid Request: nested too deeply");
  }
  // With exceptions disabled, invalid JSON yields a discarded value instead of throwing.
  json msg = json::parse(line.begin(), line.end(), nullptr, false);
  if (msg.is_discarded()) {
    return invalid(json(), ParseError, "Parse error");
  }
  if (msg.is_array()) {
    return invalid(json(), InvalidRequest, "Invalid Request: batches are not supported");
  }
  if (!msg.is_object()) {
    return invalid(json(), InvalidRequest, "Invalid Request: not a JSON object");
  }
  return readObject(msg);
}

json resultResponse(const json& id, json result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json errorResponse(const json& id, int code, std::string_view message) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"error", {{"code", code}, {"message", std::string(message)}}}};
}

json notification(std::string_view method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", std::move(params)}};
}

}  // namespace mcp
