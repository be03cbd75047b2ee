#!/usr/bin/env bash
# Desktop program benchmark, on Qt's offscreen platform:
#   1. process start to the main window shown, with 1,000 recipients in the list (median of 5);
#   2. a second plain start while the first runs: it hands over and ends (median of 5, wall
#      time of the whole process);
#   3. how late a 10 ms timer of the user-interface thread runs while the window encrypts a
#      file of BENCH_BYTES (default 1 GiB): the event loop's latency during a long job.
#
# Usage: bench/desktop_bench.sh [BUILD_DIR]     (default: build)
# Environment: BENCH_DIR (default /tmp), BENCH_BYTES (default 1073741824)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bytes=${BENCH_BYTES:-1073741824}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target bench_desktop sorvane > /dev/null
bench="$build/bench/desktop/bench_desktop"
program="$build/gui/sorvane"
work=$(mktemp -d "${BENCH_DIR:-/tmp}/sorvane-desktop-bench.XXXXXX")
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$bench" prepare "$work"
"$bench" start "$work" > /dev/null 2>&1  # warm the page cache
for _ in 1 2 3 4 5; do "$bench" start "$work" 2> /dev/null; done |
  awk '{ print $2 }' | median | xargs printf "start to window, 1000 recipients: %s ms\n"

export SORVANE_HOME="$work/app" XDG_RUNTIME_DIR="$work/run"
"$program" 2> /dev/null &
first=$!
for _ in $(seq 500); do
  [ -n "$(find "$work/run" -type s 2> /dev/null)" ] && break
  sleep 0.01
done
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$program" 2> /dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
done | median | xargs printf "second plain start, hand-over and exit: %s ms\n"
kill "$first"
wait "$first" 2> /dev/null || true
first=""
unset SORVANE_HOME XDG_RUNTIME_DIR

"$bench" latency "$work" "$bytes" 2> /dev/null |
  awk '{ printf "window during a %d MiB encryption (%s s): timer late by at most %s ms, 99th percentile %s ms\n", '"$bytes"' / 1048576, $2, $6, $8 }'
