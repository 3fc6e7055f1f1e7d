#!/usr/bin/env bash
# Start-up cost of commands that never reach the service (no update check due): `task
# version`, `task help`, `task completion bash` and the static candidates of `task __complete`,
# against /bin/true, side by side in one hyperfine run. Prints the times and their ratios to
# /bin/true's.
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (default: build, 300 runs)
# Needs python3 and hyperfine (installed with apt-get when missing).
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-300}
bench_need_hyperfine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.config/varnow"
printf '{\n  "update_last_check": %s,\n  "update_latest_version": "0.0.1"\n}' "$(date +%s)" \
  >"$home/.config/varnow/config.json"

HOME=$home hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/result.json" \
  -n /bin/true /bin/true \
  -n "task version" "$build/task version" \
  -n "task help" "$build/task help" \
  -n "task completion bash" "$build/task completion bash" \
  -n "task __complete add --priority" "$build/task __complete add --priority ''" >&2

bench_report "$work/result.json"
