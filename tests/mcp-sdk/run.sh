#!/usr/bin/env bash
# Drives `task serve` with the official MCP TypeScript SDK client: runs the end-to-end test
# that starts the devserver, signs in and runs client.mjs against the real binary, with the
# SDK that install.sh put outside the source tree (installed here if it is not there yet).
# Usage: tests/mcp-sdk/run.sh E2E_TESTS_BINARY
# Exits 77 (skipped) when node or npm is missing.
set -euo pipefail
e2e=$1
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node or npm not found: skipping the MCP SDK client check"
  exit 77
fi
sdk=$("$(dirname "$0")/install.sh")
MCP_SDK_DIR=$sdk MCP_SDK_REQUIRED=1 exec "$e2e" --gtest_filter='ServeSdkTest.*'
