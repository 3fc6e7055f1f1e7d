/*
 * Serves the single action endpoint. handleActionCall reads a bounded body, checks its nesting and
 * parses the envelope, then records the action on the exchange. It then plays a reply scripted
 * through Controls for that action name, or else looks the action up and runs it. runAction
 * authenticates signed-in actions by API key before calling the handler. It turns an ActionError
 * into an error reply with that error's status.
 */
#include <string_view>

#include "devserver/accounts.h"
#include "devserver/envelope.h"
#include "devserver/registry.h"

// The action endpoint: POST / with {"action": name, "data": {...}}.
namespace devserver {

namespace {

using nlohmann::json;

// 1 MiB, the limit passed to readBody; when no body comes back within it the reply is 413.
constexpr size_t kMaxEnvelopeSize = 1 << 20;
// Deeper JSON is refused before parsing: copying or printing it would exhaust the stack.
constexpr int kMaxNesting = 64;

// Brackets inside string literals are not counted, escaped quotes included, so {"a":"[[["} has
// depth 1.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Refuses at the first bracket past the limit, so 65 opening brackets in a row are refused.
      if (++depth > limit) {
        return true;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// The envelope's action and data; nullopt when it is not one.
std::optional<std::pair<std::string, json>> parseEnvelope(const std::string& body) {
  if (nestsDeeperThan(body, kMaxNesting)) {
    return std::nullopt;
  }
  // With exceptions off, nlohmann::json returns a discarded value for bad JSON; that value is not
  // an object, so it is refused below.
  json envelope = json::parse(body, nullptr, false);
  if (!envelope.is_object()) {
    return std::nullopt;
  }
  auto action = envelope.find("action");
  auto data = envelope.find("data");
  if (action == envelope.end() || !action->is_string()) {
    return std::nullopt;
  }
  // A missing or null data counts as an empty object.
  if (data == envelope.end() || data->is_null()) {
    return std::pair{action->get<std::string>(), json::object()};
  }
  if (!data->is_object()) {
    return std::nullopt;
  }
  return std::pair{action->get<std::string>(), *data};
}

void runAction(Context& ctx, Exchange& ex, const Action& action, const json& data) {
  if (action.access == Access::SignedIn) {
    // The key comes from the x-api-key header, and only actions marked SignedIn look it up.
    ctx.account = findAccountByKey(ctx.db, ex.request().header("x-api-key"));
    if (!ctx.account) {
      replyError(ex, 401, "Invalid API key");
      return;
    }
  }
  try {
    replySuccess(ex, action.handler(ctx, data));
  } catch (const ActionError& e) {
    replyError(ex, e.status, e.what());
  }
}

void handleActionCall(Context& ctx, Exchange& ex) {
  auto body = ex.readBody(kMaxEnvelopeSize);
  if (!body) {
    replyError(ex, 413, "Request too large");
    return;
  }
  auto envelope = parseEnvelope(*body);
  if (!envelope) {
    replyError(ex, 400, "Invalid request");
    return;
  }
  auto& [name, data] = *envelope;
  // The action is attached to the exchange before any reply, scripted ones included.
  ex.setAction(name, data);
  // A scripted reply for this name comes before the lookup and authentication, so it is played
  // even for an unknown action.
  if (auto scripted = ctx.controls.takeScriptedReply(name)) {
    ex.replyScripted(*scripted);
    return;
  }
  const Action* action = findAction(name);
  if (!action) {
    replyError(ex, 400, "Unknown action: " + name);
    return;
  }
  runAction(ctx, ex, *action, data);
}

const Registration kActionCalls{{
    .routes = {{.method = "POST", .path = "/", .handler = handleActionCall}},
}};

}  // namespace

}  // namespace devserver
