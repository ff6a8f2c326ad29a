#!/usr/bin/env bash
# Squeeze and unsqueeze of 100 MiB of text and of random data beside gzip -1 and gzip -d, and
# encrypt and decrypt beside cp, on the same files in one run. Usage: format_bench.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/OUT"
python3 - "$dir" <<'PY'
import os, random, sys
d = sys.argv[1]
words = "the quick brown fox jumps over a lazy dog kelpo file manager squeeze encrypt path".split()
r = random.Random(1)
line = lambda: " ".join(r.choice(words) for _ in range(12)) + "\n"
block = "".join(line() for _ in range(20000)).encode()
with open(f"{d}/TEXT.TXT", "wb") as f:
    left = 100 << 20
    while left > 0:
        f.write(block[:left]); left -= len(block)
with open(f"{d}/RANDOM.BIN", "wb") as f:
    f.write(os.urandom(100 << 20))
PY
secs() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
for f in TEXT.TXT RANDOM.BIN; do
    c=$(secs sh -c "gzip -1 -c '$dir/$f' > '$dir/OUT/$f.gz'")
    d=$(secs sh -c "gzip -d -c '$dir/OUT/$f.gz' > '$dir/OUT/$f.gunz'")
    echo "gzip -1 $f: ${c}s   gzip -d: ${d}s"
done
echo "cp RANDOM.BIN: $(secs cp "$dir/RANDOM.BIN" "$dir/OUT/RANDOM.CP")s"
rm -f "$dir"/OUT/*
KELPO_FORMAT_BENCH_DIR="$dir" "$build/kelpo_bench" --benchmark_filter='Squeeze|Unsqueeze|Encrypt|Decrypt'
