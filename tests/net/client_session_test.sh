# Two copies of kelpo end to end, each under tmux in a network namespace of its own and driven
# only by keys: the server started with /S=BAR /P=PW, the client logged on with Shift-F5, Client
# Mode, the session name and the password; F5 sends the client's files to the server and fetches
# the server's (bytes, date and time), Shift-F5 and Yes log off, Esc and Y end the client. Then
# a server killed in the middle of a 200 MB file, each way.
source "$(dirname "$0")/lib.sh" "$1"
command -v tmux >/dev/null || skip "no tmux"
TMUX_SOCKET="kelpo-client-$$"
tmx() { tmux -L "$TMUX_SOCKET" "$@"; }
trap 'tmx kill-server 2>/dev/null || true; net_cleanup' EXIT
screen() { tmx capture-pane -p -t "$1" 2>/dev/null || true; }
wait_screen() {  # wait_screen WINDOW TEXT [SECONDS]
  local w="$1" text="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    screen "$w" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "--- screen of $w:" >&2; screen "$w" >&2
  fail "$w never showed: $text"
}
keys() { local w="$1"; shift; tmx send-keys -t "$w" "$@"; sleep 0.2; }

bridge_pair 10.97.0

SRV="$NET_TMP/srv"; CLI="$NET_TMP/cli"
mkdir -p "$SRV" "$CLI"
# Names sort the server's files (F...) before the ones the client sends (P...).
sizes="0 8193 5242880"
for n in $sizes; do
  head -c "$n" /dev/urandom >"$SRV/F$n.BIN"
  touch -d '2001-03-15 11:33:02' "$SRV/F$n.BIN"
  head -c "$n" /dev/urandom >"$CLI/P$n.BIN"
  touch -d '1999-12-31 23:59:58' "$CLI/P$n.BIN"
done

tmx -f /dev/null new-session -d -s srv -x 80 -y 25 \
  "cd $SRV && ip netns exec $a env TERM=tmux-256color KELPO_DRIVES='C=$SRV' KELPO_NBT_BIND=10.97.0.1 \
   KELPO_NBT_BCAST=10.97.0.255 $BUILD_DIR/kelpo /S=BAR /P=PW; echo \$? >$NET_TMP/srv.status; sleep 30"
tmx -f /dev/null new-session -d -s cli -x 80 -y 25 \
  "cd $CLI && ip netns exec $b env TERM=tmux-256color KELPO_DRIVES='C=$CLI' KELPO_NBT_BIND=10.97.0.2 \
   KELPO_NBT_BCAST=10.97.0.255 $BUILD_DIR/kelpo; echo \$? >$NET_TMP/cli.status; sleep 30"
tmx set-option -g status off >/dev/null
wait_screen srv "Waiting for Client Logon"
wait_screen cli "Path 1 ="

# Shift-F5, Client Mode, the session name and the password.
keys cli S-F5
wait_screen cli "NetBios Mode"
keys cli Down Enter
wait_screen cli "Session Name"
keys cli B A R Enter
keys cli P W Enter
wait_screen cli "Server = C:\\"
wait_screen cli "Client = C:\\"
wait_screen cli "XXX% full"
screen cli | grep -qF "PW" && fail "the password shows on the client's screen"

# The client's files to the server: pane 2, every file marked C, F5.
keys cli F6
keys cli S-F9
keys cli F5
for ((i = 0; i < 400; i++)); do [ -f "$SRV/P5242880.BIN" ] && cmp -s "$SRV/P5242880.BIN" "$CLI/P5242880.BIN" && break; sleep 0.05; done
wait_screen cli "P8193.BIN"
# The server's files to the client: pane 1, its first three files (F...) marked C, F5.
keys cli F6
keys cli C C C
keys cli F5
for ((i = 0; i < 400; i++)); do [ -f "$CLI/F5242880.BIN" ] && cmp -s "$CLI/F5242880.BIN" "$SRV/F5242880.BIN" && break; sleep 0.05; done
sleep 0.5
for n in $sizes; do
  cmp -s "$SRV/F$n.BIN" "$CLI/F$n.BIN" || fail "F$n.BIN came over changed"
  [ "$(stat -c %Y "$SRV/F$n.BIN")" = "$(stat -c %Y "$CLI/F$n.BIN")" ] || fail "F$n.BIN lost its date"
  cmp -s "$CLI/P$n.BIN" "$SRV/P$n.BIN" || fail "P$n.BIN went over changed"
  [ "$(stat -c %Y "$CLI/P$n.BIN")" = "$(stat -c %Y "$SRV/P$n.BIN")" ] || fail "P$n.BIN lost its date"
done
ls -A "$CLI" | grep -qv '^[FP][0-9]*\.BIN$' && fail "a work file was left on the client: $(ls -A "$CLI")"
ls -A "$SRV" | grep -qv '^[FP][0-9]*\.BIN$' && fail "a work file was left on the server: $(ls -A "$SRV")"

# Shift-F5 and Yes: the panes are local again and the server waits for the next client.
keys cli S-F5
wait_screen cli "NetBios Logoff"
keys cli y
wait_screen cli "Path 1 = C:\\"
wait_screen srv "Waiting for Client Logon"
keys cli Escape
wait_screen cli "Quit Kelpo session?"
keys cli y
for ((i = 0; i < 200; i++)); do [ -s "$NET_TMP/cli.status" ] && break; sleep 0.05; done
[ "$(cat "$NET_TMP/cli.status" 2>/dev/null)" = 0 ] || fail "the client ended with status $(cat "$NET_TMP/cli.status" 2>/dev/null)"
keys srv Escape
wait_screen srv "NetBios End Server"
keys srv y
for ((i = 0; i < 200; i++)); do [ -s "$NET_TMP/srv.status" ] && break; sleep 0.05; done
[ "$(cat "$NET_TMP/srv.status" 2>/dev/null)" = 0 ] || fail "the server ended with status $(cat "$NET_TMP/srv.status" 2>/dev/null)"
# The server killed in the middle of a file, each way: no partial file on either side, one box,
# the client's panes local again and the client still running.
SRV2="$NET_TMP/srv2"; CLI2="$NET_TMP/cli2"
mkdir -p "$SRV2" "$CLI2"
head -c 200M /dev/urandom >"$SRV2/ZBIG.BIN"
head -c 200M /dev/urandom >"$CLI2/YBIG.BIN"
start_server() {  # start_server WINDOW
  tmx -f /dev/null new-session -d -s "$1" -x 80 -y 25 \
    "cd $SRV2 && ip netns exec $a env TERM=tmux-256color KELPO_DRIVES='C=$SRV2' KELPO_NBT_BIND=10.97.0.1 \
     KELPO_NBT_BCAST=10.97.0.255 $BUILD_DIR/kelpo /S=BAR /P=PW; sleep 30"
  wait_screen "$1" "Waiting for Client Logon"
}
kill_server() {
  local p
  for p in $(ip netns pids "$a"); do [ "$(cat /proc/"$p"/comm 2>/dev/null)" = kelpo ] && kill -9 "$p"; done
}
log_on() {
  keys cli2 S-F5
  wait_screen cli2 "NetBios Mode"
  keys cli2 Down Enter
  wait_screen cli2 "Session Name"
  keys cli2 B A R Enter
  keys cli2 P W Enter
  wait_screen cli2 "Server = C:\\"
}
broken_off() {  # after the kill: the one box, then the panes local
  wait_screen cli2 "NetBios Session Error" 30
  keys cli2 Enter
  for ((i = 0; i < 100; i++)); do screen cli2 | grep -qF "Path 1 = C:\\" && break; keys cli2 Enter; done
  wait_screen cli2 "Path 1 = C:\\"
  screen cli2 | grep -qF "NetBios Session Error" && fail "a second box of the broken session"
  true
}
# broken_copy SERVER [KEYS...]: a server of that window, a logon, then ZBIG.BIN (or, after KEYS
# such as F6, the client's own file) marked and copied until the server is killed mid-file.
broken_copy() {
  local server="$1"; shift
  start_server "$server"
  log_on
  wait_screen cli2 "ZBIG.BIN"
  sleep 0.5
  [ $# -eq 0 ] || keys cli2 "$@"
  keys cli2 S-F9
  wait_screen cli2 "Copies      1"
  tmx send-keys -t cli2 F5
  wait_screen cli2 "Copying"
  kill_server
  broken_off
  tmx kill-session -t "$server"
}
tmx -f /dev/null new-session -d -s cli2 -x 80 -y 25 \
  "cd $CLI2 && ip netns exec $b env TERM=tmux-256color KELPO_DRIVES='C=$CLI2' KELPO_NBT_BIND=10.97.0.2 \
   KELPO_NBT_BCAST=10.97.0.255 $BUILD_DIR/kelpo; echo \$? >$NET_TMP/cli2.status; sleep 30"
wait_screen cli2 "Path 1 ="
broken_copy srv2
[ "$(ls -A "$CLI2")" = YBIG.BIN ] || fail "the broken copy from the server left: $(ls -A "$CLI2")"
broken_copy srv3 F6
[ "$(ls -A "$SRV2")" = ZBIG.BIN ] || fail "the broken copy to the server left: $(ls -A "$SRV2")"
[ -s "$NET_TMP/cli2.status" ] && fail "the client ended"
keys cli2 Escape
wait_screen cli2 "Quit Kelpo session?"
keys cli2 y
for ((i = 0; i < 200; i++)); do [ -s "$NET_TMP/cli2.status" ] && break; sleep 0.05; done
[ "$(cat "$NET_TMP/cli2.status" 2>/dev/null)" = 0 ] || fail "the second client ended with status $(cat "$NET_TMP/cli2.status" 2>/dev/null)"
echo "PASS: a client copy logs on to a server copy in another namespace, copies both ways, logs off and quits"
