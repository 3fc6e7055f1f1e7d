#include "devserver/envelope.h"

namespace devserver {

namespace {

// Text from requests may hold invalid UTF-8; replace it rather than fail the reply.
std::string encode(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string successBody(const nlohmann::json& data) {
  return encode({{"success", true}, {"data", data}});
}

std::string errorBody(const std::string& message) {
  return encode({{"success", false}, {"error", message}});
}

void replySuccess(Exchange& ex, const nlohmann::json& data) {
  ex.reply(200, "application/json", successBody(data));
}

void replyError(Exchange& ex, int status, const std::string& message) {
  ex.reply(status, "application/json", errorBody(message));
}

}  // namespace devserver
