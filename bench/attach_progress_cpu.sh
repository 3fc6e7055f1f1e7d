#!/usr/bin/env bash
# CPU time of `task` per GiB uploaded and downloaded, with its output into a pipe (no progress
# line) and on a terminal (the progress line redrawn in place, through script(1)). The line
# must cost next to nothing.
#
# Usage: bench/attach_progress_cpu.sh [BUILD_DIR] [SIZE_MIB] [RUNS]
#        BENCH_INSTRUCTIONS=1 bench/attach_progress_cpu.sh [BUILD_DIR] [SIZE_MIB]
#   BUILD_DIR  a build configured for a loopback devserver (default: build); its `task` and
#              `devserver` must be built
#   SIZE_MIB   size of the attachment (default: 1024)
#   RUNS       runs of each transfer in each mode; the figures are their means (default: 3)
# With BENCH_INSTRUCTIONS=1 it counts the instructions `task` executes (valgrind's callgrind,
# one run each) instead: a busy machine scatters CPU times, not these. Under valgrind `task`
# runs tens of times slower and redraws its line as often per second, so the line's share is
# overstated.
# Needs curl, script (util-linux) and /usr/bin/time (or valgrind). Uses about three times
# SIZE_MIB of disk.
set -euo pipefail

. "$(dirname "$0")/common.sh"
size_mib=${2:-1024}
runs=${3:-3}
instructions=${BENCH_INSTRUCTIONS:-}
unit="CPU s"
if [ -n "$instructions" ]; then
  runs=1
  unit="billion instructions"
  command -v valgrind >/dev/null || apt-get install -y valgrind >/dev/null || {
    echo "attach_progress_cpu: needs valgrind (apt-get install valgrind)" >&2
    exit 2
  }
fi
bench_start "${1:-build}"
task_id=$(bench_action task.add '{"title":"Progress benchmark"}' | bench_field id)
if [ -z "$task_id" ]; then
  echo "attach_progress_cpu: the devserver did not create a task" >&2
  exit 1
fi
command -v script >/dev/null || {
  echo "attach_progress_cpu: needs script (apt-get install bsdutils)" >&2
  exit 2
}

echo "writing a ${size_mib} MiB file..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/upload.bin"

# Runs `task` under /usr/bin/time, its output into a pipe or on a terminal; prints its CPU
# seconds (user + system), or its instructions in billions under callgrind.
cpu_seconds() {
  local mode=$1
  shift
  local cmd
  if [ -n "$instructions" ]; then
    cmd="HOME='$home' valgrind --tool=callgrind --callgrind-out-file=/dev/null"
    cmd+=" --log-file='$work/valgrind.txt' '$build/task' $*"
  else
    cmd="HOME='$home' /usr/bin/time -f '%U %S' -o '$work/time.txt' '$build/task' $*"
  fi
  if [ "$mode" = terminal ]; then
    script -qec "$cmd" /dev/null >"$work/out.txt"
    grep -q $'\r' "$work/out.txt" || {
      echo "attach_progress_cpu: no progress line on the terminal" >&2
      exit 1
    }
  else
    sh -c "$cmd" | cat >"$work/out.txt"
  fi
  if [ -n "$instructions" ]; then
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.txt" | awk '{ print $1 / 1e9 }'
  else
    awk '{ print $1 + $2 }' "$work/time.txt"
  fi
}

# Mean CPU seconds (or instructions) per GiB of one transfer in one mode.
per_gib() {
  local mode=$1 what=$2 total=0 s
  for _ in $(seq "$runs"); do
    if [ "$what" = upload ]; then
      s=$(cd "$work" && cpu_seconds "$mode" attach "$task_id" upload.bin)
    else
      s=$(cd "$work" && cpu_seconds "$mode" attach "$task_id" --get "$file_id" --out download.bin)
    fi
    total=$(awk -v a="$total" -v b="$s" 'BEGIN { print a + b }')
  done
  awk -v t="$total" -v n="$runs" -v m="$size_mib" 'BEGIN { printf "%.3f", t / n * 1024 / m }'
}

# The file to download: the first upload's.
(cd "$work" && HOME="$home" "$build/task" attach "$task_id" upload.bin >/dev/null)
file_id=$(bench_action file.list "{\"task_id\":\"$task_id\"}" | bench_field file_id)

for what in upload download; do
  pipe=$(per_gib pipe "$what")
  terminal=$(per_gib terminal "$what")
  echo "$what: $unit/GiB into a pipe $pipe, on a terminal $terminal" \
    "($(awk -v p="$pipe" -v t="$terminal" 'BEGIN { printf "%+.1f%%", (t - p) / p * 100 }'))"
done
