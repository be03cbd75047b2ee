#!/usr/bin/env bash
# Container benchmark: how sorvane-cli encrypt and decrypt of one large file compare with the
# two things they cannot avoid, running the keystream over every byte and copying the bytes
# from one file to another, and what they cost in memory; and what 100 recipients cost over one.
#
# Usage: bench/container_bench.sh [BUILD_DIR]        (BUILD_DIR default: build)
#
# Environment:
#   BENCH_DIR     where the test file and the work folder go (default /tmp)
#   BENCH_BYTES   size of the test file (default 1073741824 = 1 GiB)
#   BENCH_RUNS    runs of each small encryption in the recipient comparison (default 7)
#   BENCH_ROUNDS  rounds of the large-file timings; each figure is the median (default 3)
#
# What it does, in one run:
#   1. builds sorvane-cli and bench_container_keystream in BUILD_DIR (configuring it if needed);
#   2. makes the test file once from /dev/urandom ($BENCH_DIR/sorvane-bench-<bytes>.bin, kept
#      for later runs) and reads it once so that it sits in the page cache for every step;
#   3. in a fresh work folder makes two key sets (alice, bob) in their own --home folders,
#      exchanges and authenticates the public keys and registers the auth keys;
#   4. times the keystream alone over the same number of bytes (bench_container_keystream, wall
#      time); then `cp` of the file, `cp` followed by `sync FILE` (the jobs push their output to
#      the disk before they rename it into place, cp does not), `sorvane-cli encrypt FILE --to
#      bob` and `sorvane-cli decrypt` of the container, all under /usr/bin/time -v (wall time,
#      CPU time, "Maximum resident set size"), and checks that the decrypted file equals the
#      original. Each command runs once to warm up and then BENCH_ROUNDS times, its previous
#      output deleted just before; medians are reported (peak memory: the largest). This matters
#      on virtual machines, where writing into memory the host has taken back (memory freed a
#      few seconds earlier) costs several times a normal write, whichever program does it;
#   6. makes 100 public keys (sorvane-cli keypair) and times the encryption of a 1 MiB file for
#      one of them and for all 100 (median of BENCH_RUNS runs each).
# It prints wall and CPU (user + system) times, the ratios of encrypt and decrypt to
# keystream + copy, peak memory, and the targets: encrypt and decrypt wall time at most
# 1.2 x (keystream + copy), peak memory below 32 MiB, 100 recipients less than 0.1 s over one.
# On a busy machine wall times mostly measure waiting for a core: read the CPU ratios then,
# and the load average printed with the figures.
#
# Needs /usr/bin/time (Debian package "time") and python3 (to read the benchmark's JSON).
# The work folder is removed at the end; the test file stays.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench_dir=${BENCH_DIR:-/tmp}
bytes=${BENCH_BYTES:-1073741824}
runs=${BENCH_RUNS:-7}
rounds=${BENCH_ROUNDS:-3}

if [ ! -x /usr/bin/time ]; then
  echo "container_bench: /usr/bin/time is missing (apt-get install time)" >&2
  exit 2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sorvane-cli bench_container_keystream >/dev/null
cli=$build/cli/sorvane-cli
keystream=$build/bench/bench_container_keystream

# ------------------------------------------------------------------------------- helpers
now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
# Runs a command under /usr/bin/time -v; sets wall (s), cpu (user + system s) and rss_kib.
measure() {
  local report
  report=$(mktemp)
  local start
  start=$(now_ns)
  /usr/bin/time -v -o "$report" "$@" >/dev/null
  wall=$(seconds_since "$start")
  rss_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
  cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.3f", t }' "$report")
  rm -f "$report"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ------------------------------------------------------------------------------- test file
big=$bench_dir/sorvane-bench-$bytes.bin
if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" != "$bytes" ]; then
  echo "== making $big ($bytes bytes from /dev/urandom)"
  head -c "$bytes" /dev/urandom >"$big.part"
  mv "$big.part" "$big"
fi
cat "$big" >/dev/null  # into the page cache

work=$(mktemp -d "$bench_dir/sorvane-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
alice=$work/alice
bob=$work/bob
exchange=$work/exchange
mkdir -p "$exchange" "$work/enc" "$work/dec" "$work/keys"

# ------------------------------------------------------------------------------- key sets
"$cli" --home "$alice" keygen alice --owner Alice --email alice@example.org >/dev/null
"$cli" --home "$bob" keygen bob --owner Bob --email bob@example.org >/dev/null
cp "$alice/alice.vpub" "$bob/bob.vpub" "$exchange/"
"$cli" --home "$alice" --yes auth "$exchange/bob.vpub" --expiry none >/dev/null
"$cli" --home "$bob" --yes auth "$exchange/alice.vpub" --expiry none >/dev/null
"$cli" --home "$alice" --yes recipients add "$exchange/alice))bob-auth.vpub" --name Bob --email bob@example.org >/dev/null
"$cli" --home "$bob" --yes recipients add "$exchange/bob))alice-auth.vpub" --name Alice --email alice@example.org >/dev/null

# ------------------------------------------------------------------------------- large file
read -r t_keystream c_keystream < <(SORVANE_BENCH_BYTES=$bytes "$keystream" --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.3f %.3f" % (b["real_time"] / 1000.0, b["cpu_time"] / 1000.0))')

declare -A samples
record() { samples[$1]+="$2 "; }
median_of() { printf '%s\n' ${samples[$1]} | median; }
largest_of() { printf '%s\n' ${samples[$1]} | sort -n | tail -1; }
copy=$work/copy.bin
container=$work/enc/$(basename "$big").zqf
plain=$work/dec/$(basename "$big")
# Each command runs once unmeasured and then BENCH_ROUNDS times, always just after its previous
# output was deleted, so that every measured run writes into memory freed a moment before.
for round in $(seq 0 "$rounds"); do
  rm -f "$copy"
  measure cp "$big" "$copy"
  [ "$round" = 0 ] || { record t_cp "$wall"; record c_cp "$cpu"; }
done
for round in $(seq 0 "$rounds"); do
  rm -f "$copy"
  measure sh -c 'cp "$1" "$2" && sync "$2"' sh "$big" "$copy"
  [ "$round" = 0 ] || record t_cp_sync "$wall"
done
rm -f "$copy"
for round in $(seq 0 "$rounds"); do
  rm -f "$container"
  measure "$cli" --home "$alice" encrypt "$big" --to Bob --out "$work/enc"
  [ "$round" = 0 ] || { record t_enc "$wall"; record c_enc "$cpu"; record rss_enc "$rss_kib"; }
done
same=yes
for round in $(seq 0 "$rounds"); do
  rm -f "$plain"
  measure "$cli" --home "$bob" decrypt "$container" --keep-names --out "$work/dec"
  [ "$round" = 0 ] || { record t_dec "$wall"; record c_dec "$cpu"; record rss_dec "$rss_kib"; }
  cmp -s "$big" "$plain" || same=NO
done
rm -f "$container" "$plain"
t_cp=$(median_of t_cp); c_cp=$(median_of c_cp); t_cp_sync=$(median_of t_cp_sync)
t_enc=$(median_of t_enc); c_enc=$(median_of c_enc); rss_enc=$(largest_of rss_enc)
t_dec=$(median_of t_dec); c_dec=$(median_of c_dec); rss_dec=$(largest_of rss_dec)

# ------------------------------------------------------------------------------- recipients
small=$work/small.bin
head -c 1048576 "$big" >"$small"
to_all=()
for i in $(seq -w 1 100); do
  "$cli" keypair "r$i" --dir "$work/keys" >/dev/null
  to_all+=(--to "$work/keys/r$i.vpub")
done
time_small() {
  local samples=()
  for _ in $(seq 1 "$runs"); do
    local s
    s=$(now_ns)
    "$cli" --home "$alice" --yes encrypt "$small" "$@" --out "$work/enc" >/dev/null 2>&1
    samples+=("$(seconds_since "$s")")
  done
  printf '%s\n' "${samples[@]}" | median
}
t_one=$(time_small --to "$work/keys/r001.vpub")
t_hundred=$(time_small "${to_all[@]}")

# ------------------------------------------------------------------------------- report
awk -v bytes="$bytes" -v cp="$t_cp" -v cps="$t_cp_sync" -v ks="$t_keystream" \
    -v ccp="$c_cp" -v cks="$c_keystream" -v cenc="$c_enc" -v cdec="$c_dec" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    -v enc="$t_enc" -v dec="$t_dec" -v renc="$rss_enc" -v rdec="$rss_dec" -v same="$same" \
    -v one="$t_one" -v hundred="$t_hundred" -v runs="$runs" -v rounds="$rounds" 'BEGIN {
  mib = bytes / 1048576
  floor_plain = ks + cp; floor_sync = ks + cps
  printf "container benchmark over %.0f MiB, medians of %d rounds (load average %s at the end)\n", mib, rounds, load
  printf "                              wall        CPU (user+sys)\n"
  printf "  cp                          %8.3f s  %8.3f s\n", cp, ccp
  printf "  cp + sync FILE              %8.3f s\n", cps
  printf "  keystream alone             %8.3f s  %8.3f s  (%.0f MiB/s wall)\n", ks, cks, mib / ks
  printf "  sorvane-cli encrypt         %8.3f s  %8.3f s  peak RSS %.1f MiB\n", enc, cenc, renc / 1024
  printf "  sorvane-cli decrypt         %8.3f s  %8.3f s  peak RSS %.1f MiB\n", dec, cdec, rdec / 1024
  printf "  ratios, wall: encrypt %.2f / decrypt %.2f to keystream+cp, %.2f / %.2f to keystream+cp+sync\n", enc / floor_plain, dec / floor_plain, enc / floor_sync, dec / floor_sync
  printf "  ratios, CPU:  encrypt %.2f / decrypt %.2f to keystream+cp\n", cenc / (cks + ccp), cdec / (cks + ccp)
  printf "  decrypted file equals the original: %s\n", same
  printf "  1 MiB for 1 recipient       %8.3f s  (median of %d)\n", one, runs
  printf "  1 MiB for 100 recipients    %8.3f s  (+%.3f s)\n", hundred, hundred - one
  printf "targets\n"
  printf "  wall <= 1.2 x (keystream + copy incl. sync): encrypt %s, decrypt %s\n", (enc <= 1.2 * floor_sync) ? "met" : "MISSED", (dec <= 1.2 * floor_sync) ? "met" : "MISSED"
  printf "  wall <= 1.2 x (keystream + plain cp):        encrypt %s, decrypt %s\n", (enc <= 1.2 * floor_plain) ? "met" : "MISSED", (dec <= 1.2 * floor_plain) ? "met" : "MISSED"
  printf "  peak memory < 32 MiB:                        encrypt %s, decrypt %s\n", (renc < 32768) ? "met" : "MISSED", (rdec < 32768) ? "met" : "MISSED"
  printf "  100 recipients < 0.1 s over one:             %s\n", (hundred - one < 0.1) ? "met" : "MISSED"
}'
[ "$same" = yes ]
