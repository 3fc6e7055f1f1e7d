# Shared by the benchmark scripts (source it): a private devserver for a build, a signed-in
# home directory for `task`, and hyperfine.
#
#   bench_start BUILD_DIR   sets build, api_url, ca, port, work (a temporary folder removed at
#                           exit), key (an API key) and home (HOME for `task`), with the
#                           devserver running on the build's port (none may be running there)
#   bench_action NAME DATA  one action call as the signed-in user; prints the reply body
#   bench_field NAME        the text value of a key in a reply read on standard input

bench_setting() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }

bench_stop() {
  if [ -n "${bench_server_pid:-}" ]; then
    kill "$bench_server_pid" 2>/dev/null || true
    wait "$bench_server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

bench_action() {
  curl -sS --cacert "$ca" -H 'Content-Type: application/json' ${key:+-H "X-API-Key: $key"} \
    --data "{\"action\":\"$1\",\"data\":$2}" "$api_url"
}

# IDs, keys and codes hold no quotes.
bench_field() { sed -n "s|.*\"$1\":\"\([^\"]*\)\".*|\1|p"; }

bench_start() {
  build=$(cd "${1:-build}" && pwd)
  api_url=$(bench_setting TASK_API_URL)
  ca=$(bench_setting TASK_CA_BUNDLE)
  port=$(printf '%s' "$api_url" | sed -n 's|^https://127\.0\.0\.1:\([0-9]*\)/$|\1|p')
  if [ -z "$port" ] || [ -z "$ca" ]; then
    echo "$0: $build is not configured for a loopback devserver" >&2
    exit 2
  fi
  work=$(mktemp -d)
  trap bench_stop EXIT
  local certs
  certs=$(dirname "$ca")
  mkdir -p "$work/service" "$work/home/.config/varnow"
  "$build/devserver" --port "$port" --data "$work/service" --cert "$certs/server.pem" \
    --key "$certs/server.key" --db "$work/service/devserver.db" --codes "$work/codes.txt" \
    2>"$work/devserver.log" &
  bench_server_pid=$!
  for _ in $(seq 50); do
    curl -s --cacert "$ca" -o /dev/null "$api_url" && break
    sleep 0.1
  done
  local email=bench@example.com code
  key=
  bench_action user.login "{\"email\":\"$email\"}" >/dev/null
  code=$(tail -n 1 "$work/codes.txt" | cut -d' ' -f2)
  key=$(bench_action user.verify "{\"email\":\"$email\",\"code\":\"$code\"}" | bench_field api_key)
  home="$work/home"
  # The update check was just made, so commands run without one.
  printf '{\n  "email": "%s",\n  "api_key": "%s",\n  "handle": "bench",\n  "update_last_check": %s,\n  "update_latest_version": "0.0.1"\n}' \
    "$email" "$key" "$(date +%s)" >"$home/.config/varnow/config.json"
  chmod 600 "$home/.config/varnow/config.json"
}

bench_need_hyperfine() {
  command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null || {
    echo "$0: needs hyperfine (apt-get install hyperfine)" >&2
    exit 2
  }
}

# For each command of a hyperfine JSON export, a line "NAME: median wall time, mean CPU time
# (user + system), and both as a multiple of the first command's". On a busy machine the
# wall times wait for the CPU; the CPU times much less so.
bench_report() {
  python3 -c 'import json, sys
results = json.load(open(sys.argv[1]))["results"]
wall = lambda r: r["median"] * 1000
cpu = lambda r: (r["user"] + r["system"]) * 1000
base = results[0]
for r in results:
    print("%-34s wall %7.2f ms (%5.2f x)   cpu %7.2f ms (%5.2f x)" % (
        r["command"] + ":", wall(r), wall(r) / wall(base), cpu(r), cpu(r) / cpu(base)))' "$1"
}
