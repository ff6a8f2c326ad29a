#!/usr/bin/env bash
# A directory of hostile entries (control characters, invalid UTF-8, a backslash, a 250-character
# name, a fifo, a symbolic-link loop, links out of the drive) copied whole with Shift-F9 and F5,
# with unknown escape sequences and a resize on the way: every file arrives byte for byte under
# its own host name, the fifo and the links that loop or leave the drive (listed as empty files)
# fail with a message, nothing outside the drive is read; deleting them all (Shift-F8, F5) takes
# the links alone, and the program goes on to an orderly quit.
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
# Six files, the fifo, and the loop and the links that leave the drive as empty files.
wait_for "    11 Files"
for n in OUTLINK OUTDIR LOOP1 LOOP2; do
  screen_text | grep -qE "$n +0 " || fail "the link $n is not shown as an empty file"
done

# Escape sequences the program does not know, and bytes that are no UTF-8: none of them may
# leave a trace in the pane or the command line.
tmux -L "$E2E_SOCKET" send-keys -t "$E2E_SESSION" -H 1b 5b 39 39 39 7e 1b 5b 31 3b 39 5a ff fe c3
sleep 0.3
screen_text | grep -qF "Copies      0" || fail "the junk input changed the marks"

send_keys S-F9
wait_for "Copies     11"
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 60 -y 20
wait_for "at least 80 x 25"
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 80 -y 25
# Until the program has redrawn, tmux shows old cells, and keys typed would be typed blind.
wait_gone "at least 80 x 25"
wait_for "Copies     11"
send_keys F5
wait_for "A processing error has occured" 15
for n in FIFO OUTLINK OUTDIR LOOP1 LOOP2; do
  screen_text | grep -qE "$n, +Error opening Input\." || fail "the failure of $n is not shown"
done
send_keys Enter
wait_gone "A processing error has occured"
wait_for "Copies      0"

for n in "${names[@]}"; do
  cmp -s "$src/$n" "$fixture/DST/$n" || fail "$(printf %q "$n") was not copied as it is"
done
[ ! -e "$fixture/DST/fifo" ] || fail "a file was made for the fifo"
ls "$fixture/DST" | grep -qiE 'secret|outlink|loop' && fail "something outside the drive was copied"
[ "$(cat "$outside/SECRET.TXT")" = "not for the drive" ] || fail "the file outside the drive changed"

# Every entry of SRC deleted: the links go, what they led to stays as it was.
send_keys S-F8
wait_for "Deletes    11"
send_keys F5
wait_for "     0 Files" 15
[ -z "$(ls -A "$src")" ] || fail "SRC is not empty: $(ls -A "$src" | tr '\n' ' ')"
[ "$(cat "$outside/SECRET.TXT")" = "not for the drive" ] || fail "deleting a link changed its target"
[ -d "$outside" ] || fail "deleting a link removed the directory it led to"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS hostile_names"
