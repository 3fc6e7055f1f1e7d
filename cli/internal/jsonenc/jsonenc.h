#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text as this client writes it, on disk and on the wire: object keys in the order the
// value holds them, <, > and & escaped, invalid UTF-8 replaced instead of failing.
namespace jsonenc {

// Rewrites <, > and & as \u003c, \u003e and \u0026. JSON text holds these characters only
// inside strings, so the result is the same value, safe to embed in HTML.
std::string escapeMarkup(std::string_view jsonText);

// Compact when `indent` is negative, otherwise `indent` spaces per level.
template <class Json>
std::string dump(const Json& value, int indent = -1) {
  return escapeMarkup(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

}  // namespace jsonenc
