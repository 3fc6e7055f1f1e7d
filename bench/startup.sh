#!/usr/bin/env bash
# Start-up cost of commands that never reach the service (no update check due): `task
# version`, `task help`, `task completion bash` and the static candidates of `task __complete`,
# against /bin/true, side by side in one hyperfine run. Prints the median times and the ratios.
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

names=(/bin/true "task version" "task help" "task completion bash" "task __complete add --priority")
HOME=$home hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/result.json" \
  -n "${names[0]}" /bin/true \
  -n "${names[1]}" "$build/task version" \
  -n "${names[2]}" "$build/task help" \
  -n "${names[3]}" "$build/task completion bash" \
  -n "${names[4]}" "$build/task __complete add --priority ''" >&2

mapfile -t ms < <(bench_medians "$work/result.json")
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v t="${ms[$i]}" -v base="${ms[0]}" \
    'BEGIN { printf "median %-32s %6.2f ms  (%.1f x /bin/true)\n", n ":", t, t / base }'
done
