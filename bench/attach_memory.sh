#!/usr/bin/env bash
# Peak memory of `task` while it uploads and then downloads a 1 GiB attachment through the
# local devserver. Both transfers must stream: the peak resident size must stay under 32 MiB.
#
# Usage: bench/attach_memory.sh [BUILD_DIR] [SIZE_MIB]
#   BUILD_DIR  a build configured for a loopback devserver (default: build, as scripts/test
#              makes it); its `task` and `devserver` must be built
#   SIZE_MIB   size of the attachment (default: 1024)
# Needs curl and /usr/bin/time. Uses about three times SIZE_MIB of disk in a temporary folder.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
size_mib=${2:-1024}
limit_kib=$((32 * 1024))

setting() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
api_url=$(setting TASK_API_URL)
ca=$(setting TASK_CA_BUNDLE)
port=$(printf '%s' "$api_url" | sed -n 's|^https://127\.0\.0\.1:\([0-9]*\)/$|\1|p')
if [ -z "$port" ] || [ -z "$ca" ]; then
  echo "attach_memory: $build is not configured for a loopback devserver" >&2
  exit 2
fi
certs=$(dirname "$ca")

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/service" "$work/home/.config/varnow"
"$build/devserver" --port "$port" --data "$work/service" --cert "$certs/server.pem" \
  --key "$certs/server.key" --db "$work/service/devserver.db" --codes "$work/codes.txt" \
  2>"$work/devserver.log" &
server_pid=$!

# One action call; prints the reply body.
action() {
  curl -sS --cacert "$ca" -H 'Content-Type: application/json' ${key:+-H "X-API-Key: $key"} \
    --data "{\"action\":\"$1\",\"data\":$2}" "$api_url"
}
# The text value of a key in a reply (IDs, keys and codes hold no quotes).
field() { sed -n "s|.*\"$1\":\"\([^\"]*\)\".*|\1|p"; }

for _ in $(seq 50); do
  curl -s --cacert "$ca" -o /dev/null "$api_url" && break
  sleep 0.1
done

email=bench@example.com
key=
action user.login "{\"email\":\"$email\"}" >/dev/null
code=$(tail -n 1 "$work/codes.txt" | cut -d' ' -f2)
key=$(action user.verify "{\"email\":\"$email\",\"code\":\"$code\"}" | field api_key)
printf '{\n  "email": "%s",\n  "api_key": "%s",\n  "handle": "bench"\n}' "$email" "$key" \
  >"$work/home/.config/varnow/config.json"
chmod 600 "$work/home/.config/varnow/config.json"
task_id=$(action task.add '{"title":"Memory benchmark"}' | field id)
if [ -z "$task_id" ]; then
  echo "attach_memory: the devserver did not create a task" >&2
  exit 1
fi

echo "writing a ${size_mib} MiB file..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/upload.bin"

# Runs `task` under /usr/bin/time; prints its peak resident size in KiB.
peak_kib() {
  HOME="$work/home" /usr/bin/time -v -o "$work/time.txt" "$build/task" "$@" >"$work/out.txt"
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt"
}

upload_kib=$(cd "$work" && peak_kib attach "$task_id" upload.bin)
file_id=$(action file.list "{\"task_id\":\"$task_id\"}" | field file_id)
download_kib=$(cd "$work" && peak_kib attach "$task_id" --get "$file_id" --out download.bin)
cmp -s "$work/upload.bin" "$work/download.bin" || {
  echo "attach_memory: the downloaded file differs from the uploaded one" >&2
  exit 1
}

echo "upload:   peak RSS ${upload_kib} KiB"
echo "download: peak RSS ${download_kib} KiB"
echo "limit:    ${limit_kib} KiB"
if [ "$upload_kib" -ge "$limit_kib" ] || [ "$download_kib" -ge "$limit_kib" ]; then
  echo "attach_memory: FAIL" >&2
  exit 1
fi
echo "attach_memory: ok"
