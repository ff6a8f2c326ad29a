# B-node: two copies in two namespaces on a bridge find each other by broadcast; the second
# cannot take a name the first owns (16h), and its call reaches the first's listen.
source "$(dirname "$0")/lib.sh" "$1"

bridge_pair 10.99.0

start_peer "$a" server KELPO_NBT_BIND=10.99.0.1 KELPO_NBT_BCAST=10.99.0.255 -- \
  add SRV-TEST serve SRV-TEST RCV-TEST hold "$NET_TMP/done"
wait_line server "listen FF"

# The second copy takes its address and broadcast address from its interface.
run_peer "$b" taken -- add SRV-TEST
expect_line taken "add 16 SRV-TEST"

run_peer "$b" client -- add RCV-TEST call SRV-TEST RCV-TEST hello
expect_line client "add 00 RCV-TEST"
expect_line client "call 00 SRV-TEST"
expect_line client "echo 00 hello"
wait_line server "listen 00 caller=RCV-TEST"
wait_line server "session 0A"
touch "$NET_TMP/done"
echo "PASS: B-node registration, defence and session between two namespaces"
