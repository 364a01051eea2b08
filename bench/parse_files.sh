#!/usr/bin/env bash
# parse over many files as a user runs it: the whole process, its wall time and peak memory.
# Usage: bench/parse_files.sh [N] [BINARY...]
#   N copies of the test fixtures (default 30000); each binary (default the one built by the
#   dev preset) runs `parse` over all of them, the binaries taking turns for three rounds so
#   that a noisy machine weighs on each alike. The last line compares the first binary's
#   median wall time with each other's.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-30000}
shift || true
bins=()
for b in "${@:-build/dev/src/varnok-reader}"; do bins+=("$(realpath "$b")"); done
dir=$(mktemp -d /tmp/varnok-parse-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fixtures=(tests/fixtures/air/sale_*.AIR tests/fixtures/air/refund_*.AIR tests/fixtures/air/void_*.AIR)
for i in $(seq 1 "$n"); do cp "${fixtures[$((i % ${#fixtures[@]}))]}" "$dir/$(printf 'AIR%05d.AIR' "$i")"; done
cd "$dir"
# Warm the page cache first, so that the figure is the program's and not the disk's.
cat AIR*.AIR >/dev/null
for round in 1 2 3; do
  for i in "${!bins[@]}"; do
    /usr/bin/time -f "%e %U %M" "${bins[$i]}" parse AIR*.AIR >/dev/null 2>"$dir/stderr" || true
    read -r wall user peak < <(tail -1 "$dir/stderr")
    echo "$i $wall $user $peak" >>"$dir/times"
    echo "round $round, ${bins[$i]}: $wall s wall, $user s user, peak $peak KB"
  done
done
median() { awk -v b="$1" '$1 == b {print $2}' "$dir/times" | sort -n | sed -n 2p; }
first=$(median 0)
for i in "${!bins[@]}"; do
  m=$(median "$i")
  echo "median ${bins[$i]}: $m s (first / this = $(awk -v a="$first" -v b="$m" 'BEGIN {printf "%.2f", a / b}'))"
done
