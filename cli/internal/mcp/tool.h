#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What a tool looks like to a client: its declaration, and the result of one call.
namespace mcp {

using json = nlohmann::json;

enum class ParamType { String, Boolean };

struct Parameter {
  std::string name;
  ParamType type = ParamType::String;
  std::string description;
  bool isRequired = false;
  std::vector<std::string> enumValues;  // allowed values; empty = any

  // Marks it required: listed in the schema's `required`.
  Parameter required() &&;
  // Restricts it to the given values.
  Parameter oneOf(std::vector<std::string> values) &&;
};

Parameter stringParam(std::string name, std::string description);
Parameter boolParam(std::string name, std::string description);

// Hints a client may use to decide how carefully to treat a call. The defaults are the values
// every tool of this program declares: each call may change or delete data in the service.
struct Annotations {
  bool readOnlyHint = false;
  bool destructiveHint = true;
  bool idempotentHint = false;
  bool openWorldHint = true;
};

struct Tool {
  Tool(std::string name, std::string description, std::vector<Parameter> parameters = {},
       Annotations annotations = {});

  std::string name;
  std::string description;
  std::vector<Parameter> parameters;
  Annotations annotations;
};

// The declaration as `tools/list` carries it: name, description, inputSchema, annotations.
json toolJSON(const Tool& tool);

// A call's outcome: one text, flagged when the call failed. A failed tool is a result, never
// a protocol error.
struct CallResult {
  std::string text;
  bool isError = false;
};

CallResult textResult(std::string text);
CallResult errorResult(std::string text);

// `{"content":[{"type":"text","text":...}]}`, with `"isError":true` only for a failure.
json resultJSON(const CallResult& result);

// Runs one call. `arguments` is the request's value as received: null when it was left out,
// possibly not an object. May run on several threads at once.
using Handler = std::function<CallResult(const json& arguments)>;

// What a running call may learn and say besides its result: whether its client asked to hear
// how far it has got, and whether the client has cancelled it (its answer is then never
// sent, so whatever can stop early should). This base is a call that nobody watches.
class CallContext {
 public:
  virtual ~CallContext() = default;
  virtual bool wantsProgress() const { return false; }
  // `progress` grows from one report to the next; `total` when it is known. Reports made once
  // the call is cancelled are not sent.
  virtual void progress(double /*progress*/, std::optional<double> /*total*/,
                        const std::string& /*message*/) const {}
  virtual bool cancelled() const { return false; }
};

// A handler that is handed its call's context.
using CallHandler = std::function<CallResult(const json& arguments, const CallContext& call)>;

}  // namespace mcp
