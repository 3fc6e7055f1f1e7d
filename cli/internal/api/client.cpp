#include "cli/internal/api/client.h"

#include <chrono>
#include <utility>

#include "cli/internal/buildinfo.h"
#include "cli/internal/jsonenc/decode.h"
#include "cli/internal/jsonenc/jsonenc.h"
#include "cli/internal/text/sanitize.h"

namespace api {
namespace {

constexpr std::chrono::milliseconds kCallTimeout{30000};
constexpr size_t kQuotedBodyLimit = 200;

Result fail(int status, std::string message) {
  return Result{json(), APIError{status, std::move(message)}};
}

// A transport failure as the user is told about it.
Result transportFailure(net::Failure failure) {
  switch (failure) {
    case net::Failure::Prepare:
      return fail(0, "Failed to prepare request.");
    case net::Failure::NoReply:
      return fail(0, "Connection failed. Check your internet and try again.");
    default:  // ReadBody; a call streams nothing, so nothing of its own can abort it
      return fail(0, "Failed to read server response.");
  }
}

// Body as a JSON object; null when it is anything else, nesting too deep included, or only
// the beginning of a body longer than any reply.
json decodeObject(const net::Response& resp) {
  if (resp.cut) {
    return json();
  }
  std::optional<json> doc = jsonenc::decode(resp.body);
  return doc && doc->is_object() ? std::move(*doc) : json();
}

// The body quoted after the message, cut at a limit counted in bytes, not characters: a
// multi-byte character at the cut is split.
std::string invalidResponse(const std::string& body) {
  std::string message = "Invalid response from API: ";
  if (body.size() <= kQuotedBodyLimit) {
    message += body;
  } else {
    message.append(body, 0, kQuotedBodyLimit);
    message += "...";
  }
  return message;
}

// Statuses with a fixed meaning, answered before the body is looked at as an envelope.
std::optional<Result> statusFailure(const net::Response& resp, bool authenticated) {
  if (authenticated) {
    if (resp.status == 401) {
      return fail(401, "Invalid API key. Run: task login");
    }
    if (resp.status == 403) {
      // The service's own refusal when it gave one; a proxy's HTML page says nothing useful.
      json reply = decodeObject(resp);
      auto error = reply.find("error");
      if (error != reply.end() && error->is_string()) {
        return fail(403, error->get<std::string>());
      }
      return fail(403, "Access denied");
    }
    return std::nullopt;
  }
  if (resp.status == 429) {
    return fail(429, "Rate limit exceeded. Try again later.");
  }
  if (resp.status >= 500) {
    return fail(resp.status, "Server error. Try again later.");
  }
  return std::nullopt;
}

Result readEnvelope(const net::Response& resp, bool authenticated) {
  json reply = decodeObject(resp);
  if (!reply.is_object()) {
    return fail(resp.status, invalidResponse(resp.body));
  }
  auto success = reply.find("success");
  if (success != reply.end() && success->is_boolean() && success->get<bool>()) {
    auto data = reply.find("data");
    return Result{data != reply.end() ? *data : json(), std::nullopt};
  }
  std::string message = str(reply, "error");
  if (message.empty()) {
    message = authenticated ? "Unknown error" : "Request failed";
  }
  return fail(resp.status, std::move(message));
}

}  // namespace

Client::Client(std::string baseURL, std::shared_ptr<const net::Transport> transport,
               const config::Config& cfg)
    : baseURL_(std::move(baseURL)), transport_(std::move(transport)), config_(cfg) {}

Result Client::Call(const std::string& action, const json& data) const {
  return exchange(action, data, true);
}

Result Client::PublicCall(const std::string& action, const json& data) const {
  return exchange(action, data, false);
}

Result Client::exchange(const std::string& action, const json& data, bool authenticated) const {
  // Read now, not at construction: login stores the key after the client is built.
  const std::string apiKey = authenticated ? config_.APIKey : std::string();
  if (authenticated && apiKey.empty()) {
    return fail(0, "Not logged in. Run: task login");
  }
  net::Request req;
  req.method = "POST";
  req.url = baseURL_;
  req.body = encodeEnvelope(action, data);
  req.headers.push_back({"Content-Type", "application/json"});
  if (authenticated) {
    req.headers.push_back({"X-API-Key", apiKey});
  }
  req.timeout = kCallTimeout;

  net::Response resp = transport_->send(req);
  if (resp.failure != net::Failure::None) {
    return transportFailure(resp.failure);
  }
  if (std::optional<Result> failed = statusFailure(resp, authenticated)) {
    return std::move(*failed);
  }
  return readEnvelope(resp, authenticated);
}

Client newAPIClient(std::shared_ptr<const net::Transport> transport, const config::Config& cfg) {
  return Client(std::string(buildinfo::apiURL()), std::move(transport), cfg);
}

std::string encodeEnvelope(const std::string& action, const json& data) {
  json envelope = json::object();
  envelope["action"] = action;
  envelope["data"] = data.is_null() ? json::object() : data;
  return encodeCompact(envelope);
}

std::string encodeCompact(const json& value) {
  return jsonenc::dump(value);
}

json AsMap(const json& v) {
  return v.is_object() ? v : json::object();
}

std::vector<json> AsSlice(const json& v) {
  std::vector<json> out;
  if (!v.is_array()) {
    return out;
  }
  for (const json& element : v) {
    if (element.is_object()) {
      out.push_back(element);
    }
  }
  return out;
}

json printable(const json& v) {
  if (v.is_string()) {
    return text::sanitizeLine(v.get_ref<const std::string&>());
  }
  json out = v;
  if (v.is_array()) {
    for (json& element : out) {
      element = printable(element);
    }
  } else if (v.is_object()) {
    for (auto& [key, value] : out.items()) {
      value = key == "description" && value.is_string()
                  ? json(text::sanitizeLines(value.get_ref<const std::string&>()))
                  : printable(value);
    }
  }
  return out;
}

const json& field(const json& record, const std::string& key) {
  static const json kAbsent;
  if (!record.is_object()) {
    return kAbsent;
  }
  auto it = record.find(key);
  return it == record.end() ? kAbsent : *it;
}

std::string str(const json& record, const std::string& key) {
  const json& value = field(record, key);
  return value.is_string() ? value.get<std::string>() : "";
}

}  // namespace api
