/*
 * Turns tool declarations into the JSON that `tools/list` carries, and call outcomes into result
 * JSON. Each parameter becomes a property with a type and description, plus `enum` when its values
 * are restricted. Required parameters are collected in declaration order. `required` and `oneOf`
 * work only on temporaries and move the parameter out, so they chain onto `stringParam` and
 * `boolParam`.
 */
#include "cli/internal/mcp/tool.h"

#include <utility>

namespace mcp {

namespace {

const char* typeName(ParamType type) {
  // Every type other than Boolean is declared as "string".
  return type == ParamType::Boolean ? "boolean" : "string";
}

json propertyJSON(const Parameter& p) {
  json property = {{"type", typeName(p.type)}, {"description", p.description}};
  if (!p.enumValues.empty()) {
    property["enum"] = p.enumValues;
  }
  return property;
}

json inputSchemaJSON(const std::vector<Parameter>& parameters) {
  json properties = json::object();
  json required = json::array();
  for (const auto& p : parameters) {
    // A repeated name overwrites the earlier property, yet both are still added to `required` when
    // both are required.
    properties[p.name] = propertyJSON(p);
    if (p.isRequired) {
      required.push_back(p.name);
    }
  }
  // `required` is an empty array, not left out, when no parameter is required.
  return {{"type", "object"}, {"properties", properties}, {"required", required}};
}

json annotationsJSON(const Annotations& a) {
  return {{"readOnlyHint", a.readOnlyHint},
          {"destructiveHint", a.destructiveHint},
          {"idempotentHint", a.idempotentHint},
          {"openWorldHint", a.openWorldHint}};
}

}  // namespace

Parameter Parameter::required() && {
  isRequired = true;
  return std::move(*this);
}

// For example, `stringParam("mode", "d").oneOf({"a", "b"}).required()` gives
// `{"type":"string","description":"d","enum":["a","b"]}`, with "mode" listed in `required`.
Parameter Parameter::oneOf(std::vector<std::string> values) && {
  enumValues = std::move(values);
  return std::move(*this);
}

Parameter stringParam(std::string name, std::string description) {
  // The braces follow the field order: name, type, description, isRequired, enumValues.
  return {std::move(name), ParamType::String, std::move(description), false, {}};
}

Parameter boolParam(std::string name, std::string description) {
  return {std::move(name), ParamType::Boolean, std::move(description), false, {}};
}

Tool::Tool(std::string name, std::string description, std::vector<Parameter> parameters,
           Annotations annotations)
    : name(std::move(name)),
      description(std::move(description)),
      parameters(std::move(parameters)),
      annotations(annotations) {}

json toolJSON(const Tool& tool) {
  return {{"name", tool.name},
          {"description", tool.description},
          {"inputSchema", inputSchemaJSON(tool.parameters)},
          {"annotations", annotationsJSON(tool.annotations)}};
}

CallResult textResult(std::string text) {
  return {std::move(text), false};
}

CallResult errorResult(std::string text) {
  return {std::move(text), true};
}

json resultJSON(const CallResult& result) {
  // For example, `errorResult("x")` gives
  // `{"content":[{"type":"text","text":"x"}],"isError":true}`.
  json out = {{"content", json::array({{{"type", "text"}, {"text", result.text}}})}};
  if (result.isError) {
    out["isError"] = true;
  }
  return out;
}

}  // namespace mcp
