#!/usr/bin/env bash
# One service exchange from the command line: `task list` and the Tab completion of task IDs
# (`task __complete done ""`) against `curl` making the same POST with the same trust (the
# system's CA bundle and the build's test CA in one file), side by side in one hyperfine run
# against a private devserver holding 20 tasks. Prints the times and their ratios to curl's.
#
# Usage: bench/exchanges.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build configured for a loopback devserver (default: build, as scripts/test
#              makes it); its `task` and `devserver` must be built
#   RUNS       runs of each command (default: 100)
# Needs curl, python3 and hyperfine (installed with apt-get when missing).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${2:-100}
bench_need_hyperfine
bench_start "${1:-build}"

for i in $(seq 20); do
  bench_action task.add "{\"title\":\"Sample task $i\"}" >/dev/null
done
cat /etc/ssl/certs/ca-certificates.crt "$ca" >"$work/trust.pem"
printf '%s' "{\"action\":\"task.list\",\"data\":{}}" >"$work/list.json"

curl_cmd="curl -sS -o /dev/null --cacert $work/trust.pem -H Content-Type:application/json -H X-API-Key:$key --data @$work/list.json $api_url"
HOME=$home hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/result.json" \
  -n curl "$curl_cmd" \
  -n "task list" "$build/task list" \
  -n "task __complete done" "$build/task __complete done ''" >&2

bench_report "$work/result.json"
