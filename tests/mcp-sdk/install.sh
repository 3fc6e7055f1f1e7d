#!/usr/bin/env bash
# Installs the pinned official MCP TypeScript SDK into a folder outside the source tree
# (default: $TASK_MCP_SDK_DIR, else ~/.cache/task/mcp-sdk) and prints that folder.
# Nothing is fetched when the pinned version is already there.
set -euo pipefail
version=1.32.2
sdk=${1:-${TASK_MCP_SDK_DIR:-$HOME/.cache/task/mcp-sdk}}
mkdir -p "$sdk"
sdk=$(cd "$sdk" && pwd)
installed() {
  node -e 'console.log(require(process.argv[1]).version)' \
    "$sdk/node_modules/@modelcontextprotocol/sdk/package.json" 2>/dev/null || true
}
if [ "$(installed)" != "$version" ]; then
  npm install --prefix "$sdk" --save-exact --no-audit --no-fund --loglevel=error \
    "@modelcontextprotocol/sdk@$version" >&2
fi
echo "$sdk"
