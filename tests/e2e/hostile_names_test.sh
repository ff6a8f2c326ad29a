#!/usr/bin/env bash
# A directory of hostile entries (control characters, invalid UTF-8, a backslash, a 250-character
# name, a fifo, a symbolic-link loop, links out of the drive) copied whole with Shift-F9 and F5,
# with unknown escape sequences and a resize on the way: every file arrives byte for byte under
# its own host name, the fifo fails with a message, nothing outside the drive is shown or read,
# and the program goes on to an orderly quit.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/drive"
outside="$E2E_TMP/outside"
mkdir -p "$fixture/SRC" "$fixture/DST" "$outside"
echo "not for the drive" >"$outside/SECRET.TXT"
src="$fixture/SRC"
names=("$(printf 'ctl\001\002name')" "$(printf 'bad\377\376utf')" 'back\slash.txt' "$(printf 'L%.0s' {1..250})"
       "$(printf 'new\nline')" 'plain.txt')
for n in "${names[@]}"; do head -c $((RANDOM % 5000 + 1)) /dev/urandom >"$src/$n"; done
mkfifo "$src/fifo"
ln -s loop1 "$src/loop2"
ln -s loop2 "$src/loop1"
ln -s "$outside/SECRET.TXT" "$src/outlink"
ln -s "$outside" "$src/outdir"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
# Pane 2 into DST, pane 1 into SRC.
panes_to_src_dst
# Six files and the fifo; the loop and the links that leave the drive are not entries.
wait_for "     7 Files"
screen_text | grep -qiE 'OUTLINK|OUTDIR|LOOP[12]' && fail "a link that leaves the drive or loops is shown"

# Escape sequences the program does not know, and bytes that are no UTF-8: none of them may
# leave a trace in the pane or the command line.
tmux -L "$E2E_SOCKET" send-keys -t "$E2E_SESSION" -H 1b 5b 39 39 39 7e 1b 5b 31 3b 39 5a ff fe c3
sleep 0.3
screen_text | grep -qF "Copies      0" || fail "the junk input changed the marks"

send_keys S-F9
wait_for "Copies      7"
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 60 -y 20
wait_for "at least 80 x 25"
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 80 -y 25
# Until the program has redrawn, tmux shows old cells, and keys typed would be typed blind.
wait_gone "at least 80 x 25"
wait_for "Copies      7"
send_keys F5
wait_for "A processing error has occured" 15
screen_text | grep -qE "FIFO, +Error opening Input\." || fail "the fifo's failure is not shown"
send_keys Enter
wait_gone "A processing error has occured"
wait_for "Copies      0"

for n in "${names[@]}"; do
  cmp -s "$src/$n" "$fixture/DST/$n" || fail "$(printf %q "$n") was not copied as it is"
done
[ ! -e "$fixture/DST/fifo" ] || fail "a file was made for the fifo"
ls "$fixture/DST" | grep -qiE 'secret|outlink|loop' && fail "something outside the drive was copied"
[ "$(cat "$outside/SECRET.TXT")" = "not for the drive" ] || fail "the file outside the drive changed"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS hostile_names"
