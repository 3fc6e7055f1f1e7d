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

. "$(dirname "$0")/common.sh"
size_mib=${2:-1024}
limit_kib=$((32 * 1024))
bench_start "${1:-build}"
task_id=$(bench_action task.add '{"title":"Memory benchmark"}' | bench_field id)
if [ -z "$task_id" ]; then
  echo "attach_memory: the devserver did not create a task" >&2
  exit 1
fi

echo "writing a ${size_mib} MiB file..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/upload.bin"

# Runs `task` under /usr/bin/time; prints its peak resident size in KiB.
peak_kib() {
  HOME="$home" /usr/bin/time -v -o "$work/time.txt" "$build/task" "$@" >"$work/out.txt"
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt"
}

upload_kib=$(cd "$work" && peak_kib attach "$task_id" upload.bin)
file_id=$(bench_action file.list "{\"task_id\":\"$task_id\"}" | bench_field file_id)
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
