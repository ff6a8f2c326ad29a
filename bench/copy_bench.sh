#!/usr/bin/env bash
# Copies a 1 GiB file and a tree of 20,000 small files in 200 directories between two
# directories of one file system, through the F5 run (kelpo_bench) and with cp / cp -a, in the
# same run with hyperfine. Usage: bench/copy_bench.sh [build-dir] [scratch-dir]
# The scratch directory (default: a new one under /var/tmp, removed afterwards) needs about
# 2.5 GiB; a given one is kept, and its test data is made only once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
bench="$build/kelpo_bench"
[ -x "$bench" ] || { echo "no $bench: build with -DKELPO_BENCH=ON first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
if [ $# -ge 2 ]; then
  scratch="$2"
  mkdir -p "$scratch"
else
  scratch="$(mktemp -d /var/tmp/kelpo-copy-bench.XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
fi

if [ ! -f "$scratch/SRC/BIG.BIN" ] || [ ! -d "$scratch/TREE/D199" ]; then
  echo "== preparing $scratch"
  mkdir -p "$scratch/SRC" "$scratch/TREE"
  dd if=/dev/urandom of="$scratch/SRC/BIG.BIN" bs=1M count=1024 status=none
  python3 - "$scratch/TREE" <<'PY'
import os, sys
root = sys.argv[1]
data = os.urandom(4200)
for d in range(200):
    dir = os.path.join(root, "D%03d" % d)
    os.makedirs(dir, exist_ok=True)
    for f in range(100):
        with open(os.path.join(dir, "F%03d.DAT" % f), "wb") as out:
            out.write(data[: (f * 37 + d * 11) % 4000 + 100])
PY
  sync
fi

export KELPO_COPY_BENCH_DIR="$scratch"
clean() { rm -rf "$scratch/DST" "$scratch/TCOPY" && mkdir "$scratch/DST"; }
echo "== one 1 GiB file"
hyperfine --warmup 1 --runs "${RUNS:-5}" --prepare "rm -rf '$scratch/DST' && mkdir '$scratch/DST'" \
  -n cp "cp '$scratch/SRC/BIG.BIN' '$scratch/DST/'" \
  -n kelpo "'$bench' --benchmark_filter=BM_CopyBigFile"
echo "== 20,000 files in 200 directories"
hyperfine --warmup 1 --runs "${RUNS:-5}" --prepare "rm -rf '$scratch/TCOPY'" \
  -n "cp -a" "cp -a '$scratch/TREE' '$scratch/TCOPY'" \
  -n kelpo "'$bench' --benchmark_filter=BM_CopyTreeByDirectory"
echo "== screen updates during one run of each (at most ~20 a second)"
clean
"$bench" --benchmark_filter=BM_CopyBigFile --benchmark_counters_tabular=true
clean
"$bench" --benchmark_filter=BM_CopyTreeByDirectory --benchmark_counters_tabular=true
clean
