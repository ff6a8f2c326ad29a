#!/usr/bin/env bash
# Squeeze and unsqueeze beside gzip -1 and gzip -d, and encrypt and decrypt beside cp, on the same
# files in one run: 100 MiB of text, a 100 MiB corpus of this machine's manual pages and C headers,
# and 100 MiB of random data. Prints each engine's time beside its anchor's and the ratio
# (anchor time / engine time: above 1, the engine is faster), then the same for the program's
# batch SQUEEZE of the two texts in a pseudo-terminal (script(1), TERM=xterm-256color), start and
# end of the program included. Given several build directories,
# each one's engines run on the same files in turn (a version before and after a change, side by
# side). Usage: format_bench.sh BUILD_DIR [BUILD_DIR...]
set -euo pipefail
builds=("${@:-build}")
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/OUT"
python3 - "$dir" <<'PY'
import gzip, os, random, sys
d = sys.argv[1]
size = 100 << 20
words = "the quick brown fox jumps over a lazy dog kelpo file manager squeeze encrypt path".split()
r = random.Random(1)
line = lambda: " ".join(r.choice(words) for _ in range(12)) + "\n"
block = "".join(line() for _ in range(20000)).encode()
with open(f"{d}/TEXT.TXT", "wb") as f:
    left = size
    while left > 0:
        f.write(block[:left]); left -= len(block)
# Manual pages (as troff source) and C headers, in name order, alternating between the two kinds
# file by file, up to the size (the corpus is repeated if the machine has less).
def files(top, keep):
    out = []
    for root, dirs, names in os.walk(top):
        dirs.sort()
        out += [os.path.join(root, n) for n in sorted(names) if keep(n)]
    return out
pages = files("/usr/share/man", lambda n: n.endswith(".gz"))
headers = files("/usr/include", lambda n: n.endswith(".h"))
def read(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
        return gzip.decompress(data) if path.endswith(".gz") else data
    except (OSError, EOFError, gzip.BadGzipFile):
        return b""
mixed = [p for pair in zip(pages, headers) for p in pair] + pages[len(headers):] + headers[len(pages):]
if not mixed:
    sys.exit("no manual pages or C headers on this machine")
with open(f"{d}/MIXED.TXT", "wb") as f:
    left = size
    while left > 0:
        for p in mixed:
            data = read(p)[:left]
            f.write(data); left -= len(data)
            if left <= 0: break
with open(f"{d}/RANDOM.BIN", "wb") as f:
    f.write(os.urandom(size))
PY
# median3 CMD...: the median of three timed runs of the command, in milliseconds.
median3() {
  local t=() i t0 t1
  for i in 1 2 3; do
    t0=$(date +%s%N); "$@"; t1=$(date +%s%N)
    t+=($(((t1 - t0) / 1000000)))
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n 2p
}
declare -A anchor
for f in TEXT.TXT MIXED.TXT RANDOM.BIN; do
  anchor[Squeeze$f]=$(median3 sh -c "gzip -1 -c '$dir/$f' > '$dir/OUT/$f.gz'")
  anchor[Unsqueeze$f]=$(median3 sh -c "gzip -d -c '$dir/OUT/$f.gz' > '$dir/OUT/$f.gunz'")
  rm -f "$dir/OUT/$f.gunz"
done
anchor[Crypt]=$(median3 sh -c "rm -f '$dir/OUT/RANDOM.CP'; cp '$dir/RANDOM.BIN' '$dir/OUT/RANDOM.CP'")
for build in "${builds[@]}"; do
  rm -f "$dir"/OUT/*
  echo "=== $build"
  KELPO_FORMAT_BENCH_DIR="$dir" "$build/kelpo_bench" --benchmark_filter='Squeeze|Unsqueeze|Encrypt|Decrypt' \
    --benchmark_out="$dir/result.json" --benchmark_out_format=json
  echo
  echo "engine                 kelpo ms   anchor ms   ratio"
  python3 - "$dir/result.json" "${anchor[SqueezeTEXT.TXT]}" "${anchor[UnsqueezeTEXT.TXT]}" \
    "${anchor[SqueezeMIXED.TXT]}" "${anchor[UnsqueezeMIXED.TXT]}" "${anchor[SqueezeRANDOM.BIN]}" \
    "${anchor[UnsqueezeRANDOM.BIN]}" "${anchor[Crypt]}" <<'PY'
import json, sys
names = ["SqueezeText", "UnsqueezeText", "SqueezeMixed", "UnsqueezeMixed", "SqueezeRandom", "UnsqueezeRandom"]
anchors = dict(zip(names, map(float, sys.argv[2:8])))
anchors["Encrypt"] = anchors["Decrypt"] = float(sys.argv[8])
against = {"Squeeze": "gzip -1", "Unsqueeze": "gzip -d", "Encrypt": "cp", "Decrypt": "cp"}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name = b["name"].removeprefix("BM_").split("/")[0]
    ms = b["real_time"]
    kind = next(k for k in ("Unsqueeze", "Squeeze", "Encrypt", "Decrypt") if name.startswith(k))
    print(f"{name:<20} {ms:10.0f} {anchors[name]:10.0f}   {anchors[name] / ms:5.2f}  (vs {against[kind]})")
PY
  echo
  echo "batch SQUEEZE          kelpo ms   anchor ms   ratio"
  for f in TEXT.TXT MIXED.TXT; do
    ms=$(median3 sh -c "rm -f '$dir/OUT/$f'; TERM=xterm-256color KELPO_DRIVES='C=$dir' \
      script -qec \"'$build/kelpo' SQUEEZE 'C:\\$f' 'C:\\OUT'\" /dev/null >/dev/null")
    [ -s "$dir/OUT/$f" ] || { echo "batch SQUEEZE $f left no output" >&2; exit 1; }
    printf '%-20s %10d %10d   %5.2f  (vs gzip -1)\n' "$f" "$ms" "${anchor[Squeeze$f]}" \
      "$(echo "${anchor[Squeeze$f]} / $ms" | bc -l)"
  done
done
