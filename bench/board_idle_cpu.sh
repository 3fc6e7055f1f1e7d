#!/usr/bin/env bash
# Measures the CPU time a running board uses while idle: starts a private devserver, signs in
# its demo account, opens `task board` in a detached tmux session and reads the board's CPU
# time from /proc over 30 seconds (three of its 10-second refreshes happen meanwhile).
#
#   bench/board_idle_cpu.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR must hold `task` and `devserver` built for a loopback TASK_API_URL, with the
# certificates of scripts/certs.sh in BUILD_DIR/certs.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-30}
url=$(sed -n 's/^TASK_API_URL:STRING=//p' "$build/CMakeCache.txt")
port=$(echo "$url" | sed -n 's#^https://127\.0\.0\.1:\([0-9]*\)/$#\1#p')
[ -n "$port" ] || { echo "the build does not aim at https://127.0.0.1:PORT/" >&2; exit 1; }

work=$(mktemp -d)
socket="board-idle-$$"
server_pid=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/devserver" --port "$port" --cert "$build/certs/server.pem" --key "$build/certs/server.key" \
  --data "$work" --db :memory: --codes "$work/codes.txt" --seed-demo >"$work/devserver.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q "listening" "$work/devserver.log" 2>/dev/null && break
  sleep 0.1
done

mkdir -p "$work/home"
task() { HOME="$work/home" TZ=UTC "$build/task" "$@"; }
# Sign in with the code the service logs, as the quick start does.
mkfifo "$work/code"
task login -e demo@example.com <"$work/code" >/dev/null &
login_pid=$!
exec 3>"$work/code"
code=""
for _ in $(seq 100); do
  code=$(awk '$1 == "demo@example.com" {c = $2} END {print c}' "$work/codes.txt" 2>/dev/null || true)
  [ -n "$code" ] && break
  sleep 0.1
done
echo "$code" >&3
exec 3>&-
wait "$login_pid"
for i in $(seq 20); do
  task add "Sample task $i" >/dev/null
done

tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 40 \
  "exec env HOME=$work/home TZ=UTC TERM=xterm-256color $build/task board"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p | grep -q "Sample task" && break
  sleep 0.1
done
pid=$(tmux -L "$socket" display-message -p '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)

before=$(ticks)
sleep "$seconds"
after=$(ticks)
tmux -L "$socket" send-keys q

awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "board idle for %d s: %.2f s of CPU (%.3f%%)\n", s, t / hz, 100 * t / hz / s }'
