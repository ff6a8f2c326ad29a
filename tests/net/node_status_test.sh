# Standard tools see a B-node copy: nbtscan's and nmblookup's node-status queries list its names,
# a broadcast name query finds it, and neither a second copy on its address nor junk sent to its
# two ports changes that.
source "$(dirname "$0")/lib.sh" "$1"
command -v nbtscan >/dev/null || skip "no nbtscan (Debian package nbtscan)"
command -v nmblookup >/dev/null || skip "no nmblookup (Debian package samba-common-bin)"

ns=$(make_ns scan)
conf="$NET_TMP/smb.conf"
printf '[global]\n  lock directory = %s\n  state directory = %s\n  cache directory = %s\n' \
  "$NET_TMP" "$NET_TMP" "$NET_TMP" >"$conf"
start_peer "$ns" copy KELPO_NBT_BIND=127.0.0.2 KELPO_NBT_BCAST=127.255.255.255 -- \
  add SRV-TEST add SECOND serve SRV-TEST RCV-TEST
wait_line copy "listen FF"

# A second copy on the same address cannot open the name port (FCh) and leaves it to the first,
# which answers on below.
run_peer "$ns" second KELPO_NBT_BIND=127.0.0.2 KELPO_NBT_BCAST=127.255.255.255 -- add OTHER
expect_line second "add FC OTHER"

scan() { timeout 10 ip netns exec "$ns" nbtscan -v -s : 127.0.0.2 2>&1 || true; }
out=$(scan)
echo "$out" | grep -q 'SRV-TEST' || fail "nbtscan did not list SRV-TEST: $out"
echo "$out" | grep -q 'SECOND' || fail "nbtscan did not list SECOND: $out"
echo "$out" | grep -qi 'incomplete' && fail "nbtscan found the answer short: $out"

out=$(timeout 10 ip netns exec "$ns" nmblookup -s "$conf" -A 127.0.0.2 2>&1 || true)
echo "$out" | grep -q 'SRV-TEST.*<88>.*ACTIVE' || fail "nmblookup -A did not list SRV-TEST: $out"

out=$(timeout 10 ip netns exec "$ns" nmblookup -s "$conf" -B 127.255.255.255 'SRV-TEST#88' 2>&1 || true)
echo "$out" | grep -q '^127.0.0.2 SRV-TEST<88>' || fail "a broadcast query did not find SRV-TEST: $out"

# Junk on both ports: short, long and malformed datagrams, a session request that lies about its
# length, one with bad names, and a connection that says nothing.
ip netns exec "$ns" bash -c '
  for junk in "x" "$(head -c 12 /dev/zero | tr "\0" "\377")" "$(head -c 1400 /dev/urandom | tr -d "\0")"; do
    printf "%s" "$junk" > /dev/udp/127.0.0.2/137
  done
  exec 3<>/dev/tcp/127.0.0.2/139; printf "\x81\x00\xff\xff" >&3; exec 3>&-
  exec 4<>/dev/tcp/127.0.0.2/139; printf "\x81\x00\x00\x44%068d" 0 >&4; exec 4>&-
  exec 5<>/dev/tcp/127.0.0.2/139
  sleep 0.2; exec 5>&-' || true
out=$(scan)
echo "$out" | grep -q 'SRV-TEST' || fail "after the junk nbtscan did not list SRV-TEST: $out"
grep -q "listen 00" "$NET_TMP/copy.out" && fail "junk completed the listen"

run_peer "$ns" caller KELPO_NBT_BIND=127.0.0.3 KELPO_NBT_BCAST=127.255.255.255 -- \
  add RCV-TEST call SRV-TEST RCV-TEST after-junk
expect_line caller "echo 00 after-junk"
echo "PASS: node status for nbtscan and nmblookup, broadcast query, junk refused, second copy refused"
