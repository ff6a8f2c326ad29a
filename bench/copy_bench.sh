#!/usr/bin/env bash
# Copies a 1 GiB file and a tree of 20,000 small files in 200 directories between two
# directories of one file system, through the F5 run (kelpo_bench) and with cp / cp -a, in the
# same run with hyperfine. Usage: bench/copy_bench.sh [build-dir] [scratch-dir]
# The scratch directory (default: a new one under /var/tmp) needs about 2.5 GiB.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
scratch="${2:-$(mktemp -d /var/tmp/kelpo-copy-bench.XXXXXX)}"
bench="$build/kelpo_bench"
[ -x "$bench" ] || { echo "no $bench: build with -DKELPO_BENCH=ON first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT

echo "== preparing $scratch"
mkdir -p "$scratch/SRC" "$scratch/DST" "$scratch/TREE"
dd if=/dev/urandom of="$scratch/SRC/BIG.BIN" bs=1M count=1024 status=none
for d in $(seq -w 0 199); do
  dir="$scratch/TREE/D$d"
  mkdir -p "$dir"
  for f in $(seq -w 0 99); do head -c $(( (10#$f * 37 + 10#$d * 11) % 4000 + 100 )) /dev/urandom > "$dir/F$f.DAT"; done
done
sync

export KELPO_COPY_BENCH_DIR="$scratch"
echo "== one 1 GiB file"
hyperfine --warmup 1 --runs "${RUNS:-5}" \
  --prepare "rm -rf '$scratch/DST' && mkdir '$scratch/DST'" \
  -n cp "cp '$scratch/SRC/BIG.BIN' '$scratch/DST/'" \
  -n kelpo "'$bench' --benchmark_filter=BM_CopyBigFile"
echo "== 20,000 files in 200 directories"
hyperfine --warmup 1 --runs "${RUNS:-5}" \
  --prepare "rm -rf '$scratch/TCOPY'" \
  -n "cp -a" "cp -a '$scratch/TREE' '$scratch/TCOPY'" \
  -n kelpo "'$bench' --benchmark_filter=BM_CopyTreeByDirectory"
echo "== screen updates during one run of each (at most ~20 a second)"
"$bench" --benchmark_filter='BM_Copy' --benchmark_counters_tabular=true
