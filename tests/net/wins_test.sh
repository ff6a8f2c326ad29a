# P-node: Samba's nmbd as the WINS name server inside a namespace, with a private configuration
# and private state. A copy registers SRV-TEST there, nmblookup finds it at the server, a second
# copy finds it through the server and calls it, a call to a name the server does not know ends
# at its negative answer, a third copy is refused the name (16h) after the server has asked the
# owner, and the release is seen at the server.
source "$(dirname "$0")/lib.sh" "$1"
command -v nmbd >/dev/null || skip "no nmbd (Debian package samba)"
command -v nmblookup >/dev/null || skip "no nmblookup (Debian package samba-common-bin)"

ns=$(make_ns wins)
# nmbd serves only where a real interface is up as well.
ip -n "$ns" link add veth0 type veth peer name veth1
ip -n "$ns" addr add 10.98.0.1/24 dev veth0
ip -n "$ns" link set veth0 up
ip -n "$ns" link set veth1 up

conf="$NET_TMP/smb.conf"
for d in lock state cache pid private ncalrpc; do mkdir -p "$NET_TMP/$d"; done
cat >"$conf" <<CONF
[global]
  workgroup = KNBTTEST
  netbios name = KNBTWINS
  interfaces = veth0 127.0.0.1/8
  bind interfaces only = yes
  wins support = yes
  dns proxy = no
  local master = no
  domain master = no
  preferred master = no
  lock directory = $NET_TMP/lock
  state directory = $NET_TMP/state
  cache directory = $NET_TMP/cache
  pid directory = $NET_TMP/pid
  private dir = $NET_TMP/private
  ncalrpc dir = $NET_TMP/ncalrpc
  log file = $NET_TMP/nmbd.log
CONF
ip netns exec "$ns" nmbd -s "$conf" -F --no-process-group --debug-stdout -d 1 </dev/null >"$NET_TMP/nmbd.out" 2>&1 &
NET_PIDS+=($!)
lookup() { timeout 10 ip netns exec "$ns" nmblookup -s "$conf" -U 127.0.0.1 --recursion "$@" 2>&1 || true; }
for ((i = 0; i < 100; i++)); do
  lookup KNBTWINS | grep -q ' KNBTWINS<00>' && break
  sleep 0.1
done
lookup KNBTWINS | grep -q ' KNBTWINS<00>' || fail "nmbd did not come up"

p_node=(KELPO_NBT_WINS=127.0.0.1 KELPO_NBT_BCAST=127.255.255.255)
start_peer "$ns" server KELPO_NBT_BIND=127.0.0.2 "${p_node[@]}" -- \
  add SRV-TEST serve SRV-TEST RCV-TEST hold "$NET_TMP/release" del SRV-TEST hold "$NET_TMP/done"
wait_line server "listen FF"
expect_line server "add 00 SRV-TEST"

out=$(lookup 'SRV-TEST#88')
echo "$out" | grep -q '^127.0.0.2 SRV-TEST<88>' || fail "the server does not know SRV-TEST: $out"

run_peer "$ns" client KELPO_NBT_BIND=127.0.0.3 "${p_node[@]}" -- add RCV-TEST call SRV-TEST RCV-TEST hello
expect_line client "add 00 RCV-TEST"
expect_line client "call 00 SRV-TEST"
expect_line client "echo 00 hello"
wait_line server "session 0A"

# nmbd answers for a name it does not know with RCODE 3 and a NULL record: the call ends at that
# first answer instead of after three unanswered tries of 2 s each.
start_ms=$(date +%s%3N)
run_peer "$ns" unknown KELPO_NBT_BIND=127.0.0.5 "${p_node[@]}" -- add RCV-OTHER call NOBODY RCV-OTHER hello
elapsed=$(($(date +%s%3N) - start_ms))
expect_line unknown "call 14 NOBODY"
[ "$elapsed" -lt 3000 ] || fail "the call to an unknown name took $elapsed ms: the negative answer did not end it"

run_peer "$ns" taken KELPO_NBT_BIND=127.0.0.4 "${p_node[@]}" -- add SRV-TEST
expect_line taken "add 16 SRV-TEST"

touch "$NET_TMP/release"
wait_line server "del 00 SRV-TEST"
for ((i = 0; i < 50; i++)); do
  lookup 'SRV-TEST#88' | grep -q '^127.0.0.2 SRV-TEST<88>' || break
  sleep 0.1
done
out=$(lookup 'SRV-TEST#88')
echo "$out" | grep -q 'SRV-TEST<88>' && fail "the server still has SRV-TEST after the release: $out"
touch "$NET_TMP/done"
echo "PASS: P-node registration, query, call, negative answer, refusal and release at nmbd"
