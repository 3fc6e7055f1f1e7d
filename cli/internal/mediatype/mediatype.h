#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Media types of files, from the extension of their name.
//
// The built-in table is always present. The types the system registers take precedence over
// it: on Linux and other Unix systems those are the entries of the usual mime.types files
// (/etc/mime.types, then the web servers' copies), on Windows the content types the registry
// records for extensions; read once per process. A system without any uses the built-in
// table alone.
namespace mediatype {

// Extension with its leading dot ("." + lower-case letters as registered) -> media type.
using Table = std::map<std::string, std::string>;

inline constexpr const char* kDefault = "application/octet-stream";

// The table every build carries.
const Table& builtinTable();
// The entries of a mime.types file: per line a media type and its extensions (without dots),
// separated by blanks; "#" starts a comment. An extension listed twice keeps its first type.
Table parseMimeTypes(std::string_view text);
// `preferred` laid over `base`: where both name an extension, `preferred` wins.
Table overlay(const Table& base, const Table& preferred);

// The type `table` gives `extension` (with its leading dot), nullopt when it has none.
std::optional<std::string> typeIn(const Table& table, const std::string& extension);

// Where types are looked up: an extension with its leading dot -> its type, nullopt when
// unknown.
using Lookup = std::function<std::optional<std::string>(const std::string& extension)>;

// The type of a file name through `lookup`: the extension (from the name's last ".") is
// looked up as written, then in lower case; kDefault when neither is known or the name has no
// dot.
std::string typeForName(std::string_view name, const Lookup& lookup);
// The same under `table`.
std::string typeForName(std::string_view name, const Table& table);
// The same under this machine's table: the system's types over the built-in ones.
std::string typeForName(std::string_view name);

}  // namespace mediatype
