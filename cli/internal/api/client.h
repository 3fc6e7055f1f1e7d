#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/config/config.h"
#include "cli/internal/net/http.h"

// The service client: one HTTPS POST of a JSON envelope per action.
namespace api {

using json = nlohmann::json;

struct APIError {
  int StatusCode = 0;
  std::string Message;
};

// What a call gives: the reply's `data` on success, otherwise the error.
struct Result {
  json value;
  std::optional<APIError> error;
  bool ok() const { return !error.has_value(); }
  const std::string& message() const { return error->Message; }
};

class Client {
 public:
  Client(std::string baseURL, std::shared_ptr<const net::Transport> transport,
         const config::Config& cfg);

  // Authenticated call (X-API-Key from the shared record at the moment of the call).
  Result Call(const std::string& action, const json& data = json()) const;
  // Unauthenticated call, for the two sign-in steps only.
  Result PublicCall(const std::string& action, const json& data = json()) const;

 private:
  Result exchange(const std::string& action, const json& data, bool authenticated) const;

  std::string baseURL_;
  std::shared_ptr<const net::Transport> transport_;
  const config::Config& config_;
};

// A client of the build's endpoint over `transport`, reading the API key from `cfg` (the shared
// configuration record) at each call.
Client newAPIClient(std::shared_ptr<const net::Transport> transport, const config::Config& cfg);

// The request envelope: compact, keys sorted, <>& escaped as \u003c \u003e \u0026.
std::string encodeEnvelope(const std::string& action, const json& data);
// Compact JSON with keys sorted and <>& escaped (the envelope's encoding of any value).
std::string encodeCompact(const json& value);

// Defensive readers of replies.
json AsMap(const json& v);
std::vector<json> AsSlice(const json& v);
// A field of a record; null when it is absent or the record is no object.
const json& field(const json& record, const std::string& key);
// A text field of a record; absent, null or non-text reads as "".
std::string str(const json& record, const std::string& key);
// The reply as a terminal may show it: every text in it, at any depth, passed through
// text::sanitizeLine, except a `description`, which keeps its line feeds (sanitizeLines). For
// what the one-shot commands print and the board draws; never for what is sent back to the
// service or what task serve answers, which stay exact.
json printable(const json& v);

}  // namespace api
