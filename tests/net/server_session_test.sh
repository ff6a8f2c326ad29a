# The server end to end: kelpo /S=BAR /P=PW under tmux in one namespace, session_peer as its
# client in another. Logon, listing, volume, files of 0, 1, 8191, 8192, 8193 bytes and 5 MB in
# both directions (bytes, date and time), refused logons and a hostile client, then Esc, No,
# Esc, Yes ends the program with status 0.
source "$(dirname "$0")/lib.sh" "$1"
command -v tmux >/dev/null || skip "no tmux"
SESSION_PEER="$BUILD_DIR/session_peer"
TMUX_SOCKET="kelpo-net-$$"
tmx() { tmux -L "$TMUX_SOCKET" "$@"; }
trap 'tmx kill-server 2>/dev/null || true; net_cleanup' EXIT
screen() { tmx capture-pane -p -t k 2>/dev/null || true; }
wait_screen() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "--- screen:" >&2; screen >&2
  fail "screen never showed: $text"
}
client() {  # client NAME ARGS...: session_peer in namespace b (at most 60 s); output in NAME.out
  local name="$1"; shift
  timeout 60 ip netns exec "$b" "$SESSION_PEER" "$@" >"$NET_TMP/$name.out" 2>&1 </dev/null || true
}

bridge_pair 10.98.0

C="$NET_TMP/c"; D="$NET_TMP/d"; LOCAL="$NET_TMP/local"; OUTSIDE="$NET_TMP/outside"
mkdir -p "$C/SUB" "$D" "$LOCAL" "$OUTSIDE"
echo secret >"$OUTSIDE/SECRET.TXT"
ln -s "$OUTSIDE" "$C/OUT"
sizes="0 1 8191 8192 8193 5242880"
for n in $sizes; do
  head -c "$n" /dev/urandom >"$C/F$n.BIN"
  touch -d '2001-03-15 11:33:02' "$C/F$n.BIN"
  head -c "$n" /dev/urandom >"$LOCAL/P$n.BIN"
  touch -d '1999-12-31 23:59:58' "$LOCAL/P$n.BIN"
done
echo old >"$D/KEEP.TXT"

tmx -f /dev/null new-session -d -s k -x 80 -y 25 \
  "cd $C && ip netns exec $a env TERM=tmux-256color KELPO_DRIVES='C=$C;D=$D' KELPO_NBT_BIND=10.98.0.1 \
   KELPO_NBT_BCAST=10.98.0.255 $BUILD_DIR/kelpo /S=BAR /P=PW; echo \$? >$NET_TMP/status; sleep 30"
tmx set-option -t k status off >/dev/null
wait_screen "NetBios Server Session"
wait_screen "Server Session Name = BAR"
wait_screen "Drives served = C: D:"
wait_screen "Waiting for Client Logon"
# The server is the kelpo of this test's namespace: other tests may run copies of their own.
pid=$(for p in $(ip netns pids "$a"); do [ "$(cat /proc/"$p"/comm 2>/dev/null)" = kelpo ] && echo "$p"; done | head -1)
[ -n "$pid" ] || fail "no kelpo process"
grep -qE '^Max core file size +0 +0' /proc/"$pid"/limits || fail "a core file would hold the password"
tr '\0' ' ' </proc/"$pid"/cmdline | grep -qF "PW" && fail "the password shows in the process list: $(tr '\0' ' ' </proc/"$pid"/cmdline)"

args=(call SRV-BAR RCV-BAR logon PW path list 'C:\' volume)
for n in $sizes; do args+=(get "C:\\F$n.BIN" "$LOCAL/G$n.BIN" put "$LOCAL/P$n.BIN" "D:\\IN\\P$n.BIN"); done
client good "${args[@]}"
expect_line good "call 00"
expect_line good "logon 0"
expect_line good 'path C:\\$'
expect_line good "entry F8193.BIN 8193 20"
expect_line good "entry SUB 0 10"
expect_line good "volume 3 "
for n in $sizes; do
  cmp -s "$C/F$n.BIN" "$LOCAL/G$n.BIN" || fail "F$n.BIN came over changed"
  [ "$(stat -c %Y "$C/F$n.BIN")" = "$(stat -c %Y "$LOCAL/G$n.BIN")" ] || fail "F$n.BIN lost its date"
  cmp -s "$LOCAL/P$n.BIN" "$D/IN/P$n.BIN" || fail "P$n.BIN went over changed"
  [ "$(stat -c %Y "$LOCAL/P$n.BIN")" = "$(stat -c %Y "$D/IN/P$n.BIN")" ] || fail "P$n.BIN lost its date"
done
grep -q "FAIL" "$NET_TMP/good.out" && fail "a request of the good client failed"

# Refused logons each wait about a second, then the next caller is heard.
start=$(date +%s%N)
client refused refused 3 SRV-BAR RCV-BAR
expect_line refused "refused 3 yes"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$ms" -ge 1800 ] || fail "three refused logons took only $ms ms"

# Hostile callers: a request before the logon, a word of three bytes, paths out of the drives,
# a block count of 8193 and a client that vanishes in the middle of a file.
client early call SRV-BAR RCV-BAR request 1 closed
expect_line early "closed 0A"
client short call SRV-BAR RCV-BAR raw 3 closed
expect_line short "closed 0A"
client escape call SRV-BAR RCV-BAR logon PW get 'C:\..\..\etc\passwd' "$LOCAL/x" get 'C:\OUT\SECRET.TXT' "$LOCAL/y" \
  put "$LOCAL/P1.BIN" 'C:\OUT\PLANTED.TXT' put "$LOCAL/P1.BIN" 'C:\..\PLANTED.TXT' list 'C:\OUT' path
expect_line escape "get FAIL -2"
expect_line escape 'path C:\\'
[ -e "$OUTSIDE/PLANTED.TXT" ] || [ -e "$NET_TMP/PLANTED.TXT" ] && fail "a file was planted outside the drives"
# A catch that breaks off (the client vanishes, or sends a count of 8193): KEEP.TXT stays.
client vanish call SRV-BAR RCV-BAR logon PW catch 'D:\KEEP.TXT' block 4 hangup
[ "$(cat "$D/KEEP.TXT")" = old ] || fail "KEEP.TXT changed"
client huge call SRV-BAR RCV-BAR logon PW catch 'D:\KEEP.TXT' block 8193 closed
expect_line huge "closed 0A"
[ "$(cat "$D/KEEP.TXT")" = old ] || fail "KEEP.TXT changed"
ls -A "$D" | grep -qv '^\(KEEP.TXT\|IN\)$' && fail "a work file was left in D: $(ls -A "$D")"

# And the server still serves, also a client that thinks for a while between two requests.
client after call SRV-BAR RCV-BAR logon PW path sleep 3000 path
expect_line after 'path C:\\'
[ "$(grep -c '^path C:' "$NET_TMP/after.out")" = 2 ] || fail "an idle client lost its session"
wait_screen "Waiting for Client Logon"

# Ctrl-C asks the quit question as in any interactive start; No goes on serving.
tmx send-keys -t k C-c
wait_screen "Quit Kelpo session?"
tmx send-keys -t k n
for ((i = 0; i < 100; i++)); do screen | grep -qF "Quit Kelpo session?" || break; sleep 0.05; done
screen | grep -qF "Quit Kelpo session?" && fail "the quit question stayed after n"
[ -s "$NET_TMP/status" ] && fail "the program ended at the quit question's n"

tmx send-keys -t k Escape
wait_screen "NetBios End Server"
tmx send-keys -t k n
wait_screen "Waiting for Client Logon"
screen | grep -qF "NetBios End Server" && fail "the question stayed after No"
tmx send-keys -t k Escape
wait_screen "NetBios End Server"
tmx send-keys -t k y
for ((i = 0; i < 200; i++)); do [ -s "$NET_TMP/status" ] && break; sleep 0.05; done
[ "$(cat "$NET_TMP/status" 2>/dev/null)" = 0 ] || fail "the server ended with status $(cat "$NET_TMP/status" 2>/dev/null)"
# KELPO_PASSWORD stands in for /P.
tmx kill-session -t k 2>/dev/null || true
rm -f "$NET_TMP/status"
tmx -f /dev/null new-session -d -s k2 -x 80 -y 25 \
  "cd $C && ip netns exec $a env TERM=tmux-256color KELPO_DRIVES='C=$C' KELPO_PASSWORD=FROMENV \
   KELPO_NBT_BIND=10.98.0.1 KELPO_NBT_BCAST=10.98.0.255 $BUILD_DIR/kelpo /S=BAR; echo \$? >$NET_TMP/status; sleep 30"
for ((i = 0; i < 200; i++)); do tmx capture-pane -p -t k2 | grep -qF "Waiting for Client Logon" && break; sleep 0.05; done
client env call SRV-BAR RCV-BAR logon FROMENV path
expect_line env "logon 0"
tmx send-keys -t k2 Escape
for ((i = 0; i < 200; i++)); do tmx capture-pane -p -t k2 | grep -qF "NetBios End Server" && break; sleep 0.05; done
tmx send-keys -t k2 y
for ((i = 0; i < 200; i++)); do [ -s "$NET_TMP/status" ] && break; sleep 0.05; done
[ "$(cat "$NET_TMP/status" 2>/dev/null)" = 0 ] || fail "the second server ended with status $(cat "$NET_TMP/status" 2>/dev/null)"
# SIGTERM while a client is connected and idle ends the server at once, the terminal given back.
rm -f "$NET_TMP/status"
tmx -f /dev/null new-session -d -s k3 -x 80 -y 25 \
  "cd $C && ip netns exec $a env TERM=tmux-256color KELPO_DRIVES='C=$C' \
   KELPO_NBT_BIND=10.98.0.1 KELPO_NBT_BCAST=10.98.0.255 $BUILD_DIR/kelpo /S=BAR /P=PW; echo \$? >$NET_TMP/status; sleep 30"
for ((i = 0; i < 200; i++)); do tmx capture-pane -p -t k3 | grep -qF "Waiting for Client Logon" && break; sleep 0.05; done
pid=$(for p in $(ip netns pids "$a"); do [ "$(cat /proc/"$p"/comm 2>/dev/null)" = kelpo ] && echo "$p"; done | head -1)
[ -n "$pid" ] || fail "no third server"
client idle call SRV-BAR RCV-BAR logon PW path sleep 20000 path &
idle_client=$!
for ((i = 0; i < 200; i++)); do grep -q '^path C:' "$NET_TMP/idle.out" 2>/dev/null && break; sleep 0.05; done
grep -q '^path C:' "$NET_TMP/idle.out" || fail "the idle client was not served"
start=$(date +%s%N)
kill -TERM "$pid"
for ((i = 0; i < 100; i++)); do [ -s "$NET_TMP/status" ] && break; sleep 0.02; done
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(cat "$NET_TMP/status" 2>/dev/null)" = 143 ] || fail "SIGTERM ended the server with status $(cat "$NET_TMP/status" 2>/dev/null) after $ms ms"
[ "$ms" -lt 1500 ] || fail "SIGTERM took $ms ms to end a server with a client"
[ "$(tmx display-message -p -t k3 '#{alternate_on}')" = 0 ] || fail "the terminal was left on the program's screen"
kill "$idle_client" 2>/dev/null || true
echo "PASS: a server under tmux serves a client in another namespace, refuses hostile ones, ends on Esc and Yes"
