#!/usr/bin/env bash
# sorvane-cli against the file-encryption tools found on this machine, in one run:
#   1. one 1 GiB file: encrypt and decrypt with sorvane-cli, gpg (a key generated for the run
#      in a temporary GNUPGHOME: RSA-2048, AES-256, no compression) and age (when installed);
#      wall time, CPU time (user + system) and peak memory (/usr/bin/time -v);
#   2. a folder of 2,000 files of 4 KiB: sorvane-cli encrypt and decrypt of the folder against
#      `gpg --encrypt-files` and `gpg --decrypt-files`;
#   3. the two things a container cannot avoid: the keystream alone over 1 GiB
#      (bench_container_keystream) and `cp` of the file;
# with the ratios of sorvane-cli to each of them. Every figure is the median of BENCH_ROUNDS
# runs (default 3) after one unmeasured run; peak memory is the largest seen.
#
# Usage: bench/race_peers.sh [BUILD_DIR]            (BUILD_DIR default: build)
#
# Environment:
#   BENCH_DIR     scratch folder on disk (default /tmp, or /var/tmp when /tmp is a tmpfs: the
#                 figures are for files on a disk). Everything made there is removed at the end.
#   BENCH_BYTES   size of the large file (default 1073741824 = 1 GiB)
#   BENCH_FILES   files in the small-file folder (default 2000), BENCH_FILE_BYTES their size
#                 (default 4096)
#   BENCH_ROUNDS  measured runs of each command (default 3)
#
# Installs nothing: a peer that is not installed is reported as missing and skipped. Needs
# /usr/bin/time (Debian package "time") and python3. sorvane-cli and its containers are made
# durable (fsync) before a file is reported done; gpg, age and cp are timed as they are, which
# do not wait for the disk.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bytes=${BENCH_BYTES:-1073741824}
files=${BENCH_FILES:-2000}
file_bytes=${BENCH_FILE_BYTES:-4096}
rounds=${BENCH_ROUNDS:-3}

if [ ! -x /usr/bin/time ]; then
  echo "race_peers: /usr/bin/time is missing (Debian package \"time\")" >&2
  exit 2
fi
if [ -z "${BENCH_DIR:-}" ]; then
  BENCH_DIR=/tmp
  [ "$(stat -f -c %T /tmp)" = tmpfs ] && BENCH_DIR=/var/tmp
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target sorvane-cli bench_container_keystream >/dev/null
cli=$build/cli/sorvane-cli
keystream=$build/bench/bench_container_keystream

gpg_bin=$(command -v gpg || true)
age_bin=$(command -v age || true)
age_keygen=$(command -v age-keygen || true)
[ -n "$age_keygen" ] || age_bin=""

work=$(mktemp -d "$BENCH_DIR/sorvane-race-XXXXXX")
cleanup() {
  if [ -n "${GNUPGHOME:-}" ] && command -v gpgconf >/dev/null; then
    gpgconf --kill all >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ------------------------------------------------------------------------------- helpers
now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
# Runs a command under /usr/bin/time -v; sets wall (s), cpu (user + system s) and rss_kib.
measure() {
  local report start
  report=$(mktemp "$work/time-XXXXXX")
  start=$(now_ns)
  /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/last-stderr" || {
    echo "race_peers: failed: $*" >&2
    cat "$work/last-stderr" >&2
    exit 1
  }
  wall=$(seconds_since "$start")
  rss_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
  cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.3f", t }' "$report")
  rm -f "$report"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A samples
record() { samples[$1]+="$2 "; }
median_of() { printf '%s\n' ${samples[$1]} | median; }
largest_of() { printf '%s\n' ${samples[$1]} | sort -n | tail -1; }
# race NAME PREPARE COMMAND...: PREPARE (a shell snippet) removes the previous output; the command
# runs once unmeasured, then BENCH_ROUNDS times measured.
race() {
  local name=$1 prepare=$2
  shift 2
  for round in $(seq 0 "$rounds"); do
    eval "$prepare"
    measure "$@"
    [ "$round" = 0 ] || { record "t_$name" "$wall"; record "c_$name" "$cpu"; record "m_$name" "$rss_kib"; }
  done
}

# ------------------------------------------------------------------------------- inputs
big=$work/big.bin
head -c "$bytes" /dev/urandom >"$big"
mkdir -p "$work/small"
for i in $(seq -w 1 "$files"); do head -c "$file_bytes" /dev/urandom >"$work/small/f$i.bin"; done
# The inputs were just written: put them on the disk now, so that the system's background
# writeback of them does not run during (and slow) the measured commands.
sync

# sorvane key sets: alice encrypts for bob's auth key, bob decrypts.
alice=$work/alice
bob=$work/bob
mkdir -p "$work/exchange"
"$cli" --home "$alice" keygen alice --owner Alice --email alice@example.org >/dev/null
"$cli" --home "$bob" keygen bob --owner Bob --email bob@example.org >/dev/null
cp "$alice/alice.vpub" "$bob/bob.vpub" "$work/exchange/"
"$cli" --home "$alice" --yes auth "$work/exchange/bob.vpub" --expiry none >/dev/null
"$cli" --home "$bob" --yes auth "$work/exchange/alice.vpub" --expiry none >/dev/null
"$cli" --home "$alice" --yes recipients add "$work/exchange/alice))bob-auth.vpub" --name Bob --email bob@example.org >/dev/null
"$cli" --home "$bob" --yes recipients add "$work/exchange/bob))alice-auth.vpub" --name Alice --email alice@example.org >/dev/null

# ------------------------------------------------------------------------------- large file
cat "$big" >/dev/null  # into the page cache
read -r t_keystream c_keystream < <(SORVANE_BENCH_BYTES=$bytes "$keystream" --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.3f %.3f" % (b["real_time"] / 1000.0, b["cpu_time"] / 1000.0))')
race cp 'rm -f "$work/copy.bin"' cp "$big" "$work/copy.bin"
rm -f "$work/copy.bin"

mkdir -p "$work/enc" "$work/dec"
race sv_enc 'rm -f "$work/enc/big.bin.zqf"' "$cli" --home "$alice" encrypt "$big" --to Bob --out "$work/enc"
race sv_dec 'rm -f "$work/dec/big.bin"' "$cli" --home "$bob" decrypt "$work/enc/big.bin.zqf" --keep-names --out "$work/dec"
cmp -s "$big" "$work/dec/big.bin" || { echo "race_peers: sorvane-cli round trip differs" >&2; exit 1; }
rm -rf "$work/enc" "$work/dec"

if [ -n "$gpg_bin" ]; then
  export GNUPGHOME=$work/gnupg
  mkdir -m 700 "$GNUPGHOME"
  cat >"$work/gpg-key" <<'EOF'
%no-protection
Key-Type: RSA
Key-Length: 2048
Subkey-Type: RSA
Subkey-Length: 2048
Name-Real: Race
Name-Email: race@example.org
Expire-Date: 0
%commit
EOF
  "$gpg_bin" --batch --quiet --gen-key "$work/gpg-key" 2>/dev/null
  gpg_opts=(--batch --yes --quiet --no-auto-key-locate --trust-model always -r race@example.org
            --cipher-algo AES256 --compress-algo none)
  race gpg_enc 'rm -f "$work/big.gpg"' "$gpg_bin" "${gpg_opts[@]}" -o "$work/big.gpg" --encrypt "$big"
  race gpg_dec 'rm -f "$work/big.out"' "$gpg_bin" --batch --yes --quiet -o "$work/big.out" --decrypt "$work/big.gpg"
  cmp -s "$big" "$work/big.out" || { echo "race_peers: gpg round trip differs" >&2; exit 1; }
  rm -f "$work/big.gpg" "$work/big.out"
fi

if [ -n "$age_bin" ]; then
  "$age_keygen" -o "$work/age-key" 2>/dev/null
  age_recipient=$("$age_keygen" -y "$work/age-key")
  race age_enc 'rm -f "$work/big.age"' "$age_bin" -r "$age_recipient" -o "$work/big.age" "$big"
  race age_dec 'rm -f "$work/big.out"' "$age_bin" -d -i "$work/age-key" -o "$work/big.out" "$work/big.age"
  cmp -s "$big" "$work/big.out" || { echo "race_peers: age round trip differs" >&2; exit 1; }
  rm -f "$work/big.age" "$work/big.out"
fi
rm -f "$big"

# ------------------------------------------------------------------------------- small files
race sv_fenc 'rm -rf "$work/fenc"; mkdir "$work/fenc"' "$cli" --home "$alice" encrypt "$work/small" --to Bob --out "$work/fenc"
race sv_fdec 'rm -rf "$work/fdec"; mkdir "$work/fdec"' "$cli" --home "$bob" decrypt "$work/fenc" --keep-names --out "$work/fdec"
diff -rq "$work/small" "$work/fdec" >/dev/null || { echo "race_peers: sorvane-cli folder round trip differs" >&2; exit 1; }
rm -rf "$work/fenc" "$work/fdec"
if [ -n "$gpg_bin" ]; then
  # gpg writes NAME.gpg beside each file and NAME back beside each NAME.gpg.
  cp -r "$work/small" "$work/gsmall"
  race gpg_fenc 'rm -f "$work"/gsmall/*.gpg' sh -c 'cd "$1" && shift && exec "$0" "$@" --encrypt-files *.bin' "$gpg_bin" "$work/gsmall" "${gpg_opts[@]}"
  mkdir "$work/gdec"
  mv "$work"/gsmall/*.gpg "$work/gdec/"
  race gpg_fdec 'rm -f "$work"/gdec/*.bin' sh -c 'cd "$1" && shift && exec "$0" "$@" --decrypt-files *.gpg' "$gpg_bin" "$work/gdec" --batch --yes --quiet
  rm -rf "$work/gsmall" "$work/gdec"
fi

# ------------------------------------------------------------------------------- report
cpu_name=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
row() {  # name label
  local t c m
  t=$(median_of "t_$1"); c=$(median_of "c_$1"); m=$(largest_of "m_$1")
  printf '  %-34s %8.3f s %8.3f s %9.1f MiB\n' "$2" "$t" "$c" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "race against peers on $cpu_name ($(nproc) cores), files in $BENCH_DIR"
echo "medians of $rounds runs after one warm-up; load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-34s %10s %10s %13s\n' "" "wall" "CPU" "peak memory"
echo "$((bytes / 1048576)) MiB file"
printf '  %-34s %8.3f s %8.3f s\n' "keystream alone (in memory)" "$t_keystream" "$c_keystream"
row cp "cp"
row sv_enc "sorvane-cli encrypt"
row sv_dec "sorvane-cli decrypt"
if [ -n "$gpg_bin" ]; then row gpg_enc "gpg --encrypt (AES-256)"; row gpg_dec "gpg --decrypt"; else echo "  gpg: not installed, skipped"; fi
if [ -n "$age_bin" ]; then row age_enc "age -r"; row age_dec "age -d"; else echo "  age: not installed, skipped"; fi
echo "$files files of $file_bytes bytes"
row sv_fenc "sorvane-cli encrypt FOLDER"
row sv_fdec "sorvane-cli decrypt FOLDER"
if [ -n "$gpg_bin" ]; then row gpg_fenc "gpg --encrypt-files"; row gpg_fdec "gpg --decrypt-files"; fi
echo "ratios (wall)"
floor=$(awk -v a="$t_keystream" -v b="$(median_of t_cp)" 'BEGIN { print a + b }')
echo "  sorvane-cli / keystream alone: encrypt $(ratio "$(median_of t_sv_enc)" "$t_keystream"), decrypt $(ratio "$(median_of t_sv_dec)" "$t_keystream")"
echo "  sorvane-cli encrypt / (keystream + cp): $(ratio "$(median_of t_sv_enc)" "$floor"), decrypt: $(ratio "$(median_of t_sv_dec)" "$floor")"
if [ -n "$gpg_bin" ]; then
  echo "  sorvane-cli / gpg, 1 file:    encrypt $(ratio "$(median_of t_sv_enc)" "$(median_of t_gpg_enc)"), decrypt $(ratio "$(median_of t_sv_dec)" "$(median_of t_gpg_dec)")"
  echo "  sorvane-cli / gpg, folder:    encrypt $(ratio "$(median_of t_sv_fenc)" "$(median_of t_gpg_fenc)"), decrypt $(ratio "$(median_of t_sv_fdec)" "$(median_of t_gpg_fdec)")"
  echo "  sorvane-cli / gpg, folder CPU: encrypt $(ratio "$(median_of c_sv_fenc)" "$(median_of c_gpg_fenc)"), decrypt $(ratio "$(median_of c_sv_fdec)" "$(median_of c_gpg_fdec)")"
fi
if [ -n "$age_bin" ]; then
  echo "  sorvane-cli / age, 1 file:    encrypt $(ratio "$(median_of t_sv_enc)" "$(median_of t_age_enc)"), decrypt $(ratio "$(median_of t_sv_dec)" "$(median_of t_age_dec)")"
fi
