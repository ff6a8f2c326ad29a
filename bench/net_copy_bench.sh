#!/usr/bin/env bash
# A 256 MiB file copied over a NetBIOS session between two copies of kelpo, each way, beside
# `cat FILE | nc` of the same file over the same link, rounds interleaved (kelpo, nc, ...).
# Two network namespaces joined by one veth pair (10.96.0.1 and 10.96.0.2); the server
# (kelpo /S) in the first, the client in the second, both driven through pseudo-terminals by
# bench/pty_net_copy.py, whose header says what the clock covers and how the page cache is
# treated (the source pre-read, everything synced before each round).
# Run as root (namespaces):
#   sudo bash bench/net_copy_bench.sh [build-dir] [--rounds N] [--only down,up] [--scratch DIR]
# Installs netcat-openbsd with apt-get when nc is missing. The scratch directory (default: a
# new one under /var/tmp, removed afterwards) needs about 1 GiB; a given one is kept, with its
# two source files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
[ -x "$build/kelpo" ] || { echo "no $build/kelpo: build it first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: network namespaces" >&2; exit 1; }
if ! command -v nc >/dev/null; then
  apt-get install -y netcat-openbsd >/dev/null || { apt-get update >/dev/null && apt-get install -y netcat-openbsd >/dev/null; }
fi
scratch=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --scratch) scratch="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
source "$here/tests/net/lib.sh" "$build"
if [ -z "$scratch" ]; then
  scratch="$(mktemp -d /var/tmp/kelpo-net-bench.XXXXXX)"
  trap 'net_cleanup; rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch"

# One veth pair between the two namespaces, no bridge.
a=$(make_ns a); b=$(make_ns b)
ip -n "$a" link add eth0 type veth peer name eth0 netns "$b"
ip -n "$a" addr add 10.96.0.1/24 dev eth0
ip -n "$b" addr add 10.96.0.2/24 dev eth0
ip -n "$a" link set eth0 up
ip -n "$b" link set eth0 up
echo "== $(nproc) CPUs; $(uname -r); scratch $scratch"
python3 "$here/bench/pty_net_copy.py" "$build" --ns-a "$a" --ns-b "$b" --addr-a 10.96.0.1 --addr-b 10.96.0.2 \
  --scratch "$scratch" "${args[@]}"
