#!/usr/bin/env bash
# parse over many files as a user runs it: the whole process, its wall time and peak memory.
# Usage: bench/parse_files.sh [N] [BINARY]  (N copies of the test fixtures, default 30000)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-30000}
bin=$(realpath "${2:-build/dev/src/varnok-reader}")
dir=$(mktemp -d /tmp/varnok-parse-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fixtures=(tests/fixtures/air/sale_*.AIR tests/fixtures/air/refund_*.AIR tests/fixtures/air/void_*.AIR)
for i in $(seq 1 "$n"); do cp "${fixtures[$((i % ${#fixtures[@]}))]}" "$dir/$(printf 'AIR%05d.AIR' "$i")"; done
cd "$dir"
# Warm the page cache first, so that the figure is the program's and not the disk's.
cat AIR*.AIR >/dev/null
/usr/bin/time -f "parse of $n files: %e s wall, %U s user, peak %M KB" "$bin" parse AIR*.AIR >/dev/null 2>"$dir/stderr" || true
tail -1 "$dir/stderr"
