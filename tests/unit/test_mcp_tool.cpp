/*
 * Checks the JSON the mcp layer emits. toolJSON turns a Tool's name, description and parameter
 * builders into an inputSchema with properties, an enum for oneOf, a required list and annotation
 * hints. resultJSON turns text and error results into content blocks.
 */
#include <gtest/gtest.h>

#include "cli/internal/mcp/tool.h"

namespace {

using mcp::json;

// No hints are set here, so the expected annotations are the defaults: not read-only, destructive,
// not idempotent, open world.
TEST(McpTool, DeclarationCarriesSchemaAndHints) {
  mcp::Tool tool(
      "list_things", "List things",
      {mcp::stringParam("id", "Thing ID").required(),
       mcp::stringParam("kind", "Kind").oneOf({"big", "small"}), mcp::boolParam("all", "All")});
  json want = json::parse(R"({
    "name": "list_things",
    "description": "List things",
    "inputSchema": {
      "type": "object",
      "properties": {
        "id": {"type": "string", "description": "Thing ID"},
        "kind": {"type": "string", "description": "Kind", "enum": ["big", "small"]},
        "all": {"type": "boolean", "description": "All"}
      },
      "required": ["id"]
    },
    "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false,
                    "openWorldHint": true}
  })");
  EXPECT_EQ(mcp::toolJSON(tool), want);
}

TEST(McpTool, ToolWithoutParametersHasEmptyPropertiesAndRequired) {
  // dump() writes object keys in sorted order, so the searched text lists properties, required,
  // type. Both properties and required stay present as empty containers when the tool has no
  // parameters.
  std::string text = mcp::toolJSON({"ping_me", "d"}).dump();
  EXPECT_NE(text.find(R"("inputSchema":{"properties":{},"required":[],"type":"object"})"),
            std::string::npos)
      << text;
}

// Only errorResult adds isError; a plain text result leaves the key out instead of writing false.
TEST(McpTool, ResultsFlagOnlyFailures) {
  EXPECT_EQ(mcp::resultJSON(mcp::textResult("done")).dump(),
            R"({"content":[{"text":"done","type":"text"}]})");
  EXPECT_EQ(mcp::resultJSON(mcp::errorResult("id is required")).dump(),
            R"({"content":[{"text":"id is required","type":"text"}],"isError":true})");
}

}  // namespace
