# Helpers for the network tests: private network namespaces (loopback, veth pairs, a bridge kept
# in a namespace of its own, so nothing is added to the host's network) and copies of nbt_peer
# inside them. Each test sources this file with the build directory as $1.
set -euo pipefail
export LC_ALL=C

BUILD_DIR="$(cd "${1:?build directory}" && pwd)"
PEER="$BUILD_DIR/nbt_peer"
NET_TMP="$(mktemp -d /tmp/knbt-test.XXXXXX)"
NS_PREFIX="knbt-$$-"
NET_PIDS=()

skip() { echo "SKIP: $*"; rm -rf "$NET_TMP"; exit 77; }
fail() {
  echo "FAIL: $*" >&2
  for f in "$NET_TMP"/*.out "$NET_TMP"/*.log; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "no ip (iproute2)"
# ip makes /run/netns a shared mount at its first namespace; two tests doing that at once stack
# two mounts, and a namespace made under the lower one vanishes from sight ("Peer netns
# reference is invalid"). Namespaces are therefore added one at a time.
NETNS_LOCK=/tmp/kelpo-netns-add.lock
netns_add() { flock "$NETNS_LOCK" ip netns add "$1"; }
probe="knbt-probe-$$"
netns_add "$probe" 2>/dev/null || skip "this machine cannot make network namespaces"
ip netns del "$probe"

# Namespaces of earlier runs whose test process is gone: their processes are stopped first.
for ns in $(ip netns list | awk '{print $1}' | grep '^knbt-[0-9]*-' || true); do
  pid="${ns#knbt-}"; pid="${pid%%-*}"
  if ! kill -0 "$pid" 2>/dev/null; then
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  fi
done

net_cleanup() {
  local p ns
  for p in "${NET_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.2
  for p in "${NET_PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  for ns in $(ip netns list | awk '{print $1}' | grep "^$NS_PREFIX" || true); do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$NET_TMP"
}
trap net_cleanup EXIT

# make_ns NAME: a namespace with loopback up; prints its full name.
make_ns() {
  local ns="$NS_PREFIX$1"
  netns_add "$ns"
  ip -n "$ns" link set lo up
  echo "$ns"
}

# bridge_pair NET: namespaces a and b (their names in $a and $b) on a bridge kept in a third,
# with addresses NET.1 and NET.2 on their eth0 (NET as "10.99.0").
bridge_pair() {
  local net="$1" side ns br
  a=$(make_ns a); b=$(make_ns b); br=$(make_ns br)
  ip -n "$br" link add br0 type bridge
  ip -n "$br" link set br0 up
  for side in a b; do
    ns="$NS_PREFIX$side"
    ip -n "$br" link add "v$side" type veth peer name eth0 netns "$ns"
    ip -n "$br" link set "v$side" master br0 up
    ip -n "$ns" link set eth0 up
  done
  ip -n "$a" addr add "$net.1/24" dev eth0
  ip -n "$b" addr add "$net.2/24" dev eth0
}

# in_ns NS COMMAND...: runs COMMAND inside NS.
in_ns() { local ns="$1"; shift; ip netns exec "$ns" "$@"; }

# start_peer NS NAME ENV... -- ARGS...: nbt_peer in NS in the background; output in NAME.out.
start_peer() {
  local ns="$1" name="$2"; shift 2
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  ip netns exec "$ns" env "${envs[@]}" "$PEER" "$@" >"$NET_TMP/$name.out" 2>&1 </dev/null &
  NET_PIDS+=($!)
}

# wait_line NAME TEXT [SECONDS]: until NAME.out holds a line starting with TEXT.
wait_line() {
  local name="$1" text="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    grep -q "^$text" "$NET_TMP/$name.out" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "$name never printed: $text"
}

# run_peer NS NAME ENV... -- ARGS...: nbt_peer in the foreground (at most 30 s); output in NAME.out.
run_peer() {
  local ns="$1" name="$2"; shift 2
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  timeout 30 ip netns exec "$ns" env "${envs[@]}" "$PEER" "$@" >"$NET_TMP/$name.out" 2>&1 </dev/null || true
}

expect_line() {
  grep -q "^$2" "$NET_TMP/$1.out" || fail "$1 did not print: $2"
}
