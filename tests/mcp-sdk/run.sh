#!/usr/bin/env bash
# Drives `task serve` with the official MCP TypeScript SDK client: installs the pinned SDK into
# a folder outside the source tree (once), then runs the end-to-end test that starts the
# devserver, signs in and runs client.mjs against the real binary.
# Usage: tests/mcp-sdk/run.sh E2E_TESTS_BINARY SDK_FOLDER
# Exits 77 (skipped) when node or npm is missing.
set -euo pipefail
e2e=$1
version=1.32.2
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node or npm not found: skipping the MCP SDK client check"
  exit 77
fi
mkdir -p "$2"
sdk=$(cd "$2" && pwd)
installed() {
  node -e 'console.log(require(process.argv[1]).version)' \
    "$sdk/node_modules/@modelcontextprotocol/sdk/package.json" 2>/dev/null || true
}
if [ "$(installed)" != "$version" ]; then
  npm install --prefix "$sdk" --save-exact --no-audit --no-fund --loglevel=error \
    "@modelcontextprotocol/sdk@$version"
fi
MCP_SDK_DIR=$sdk MCP_SDK_REQUIRED=1 exec "$e2e" --gtest_filter='ServeSdkTest.*'
