#!/usr/bin/env bash
# Ctrl-C among typed keys: the keys typed before it are carried out first and never answer the
# quit question; declining it lets the work go on; the question survives a resize; the keys
# typed after Ctrl-C answer it.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/DST" "$fixture/SRC"
echo one >"$fixture/SRC/ONE.TXT"
echo two >"$fixture/SRC/TWO.TXT"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
panes_to_src_dst
send_keys Down
sleep 0.1

# c and Ctrl-C in one burst: the mark is set, then the question waits for its own answer.
send_keys c C-c
wait_for "Quit Kelpo session?"
sleep 0.3
screen_text | grep -qF "Quit Kelpo session?" || fail "a key typed before Ctrl-C answered the question"
screen_text | grep -qF "Copies      1" || fail "the key typed before Ctrl-C was not carried out"
# A resize while the question is up, then the answer n: the session goes on.
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 70 -y 20
wait_for "at least 80 x 25"
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 80 -y 25
# Until the program has redrawn, tmux shows old cells, and keys typed would be typed blind.
wait_gone "at least 80 x 25"
wait_for "Quit Kelpo session?"
send_keys n
wait_gone "Quit Kelpo session?"

# F5 and Ctrl-C in one burst: the run is made, and the question comes during it or after it.
send_keys F5 C-c
wait_for "Quit Kelpo session?"
sleep 0.3
screen_text | grep -qF "Quit Kelpo session?" || fail "F5 answered the quit question"
send_keys n
wait_gone "Quit Kelpo session?"
wait_for "Copies      0"
cmp -s "$fixture/SRC/ONE.TXT" "$fixture/DST/ONE.TXT" || fail "the run before the break did not copy"
[ ! -e "$fixture/DST/TWO.TXT" ] || fail "an unmarked file was copied"

# Ctrl-C and y in one burst end the session.
send_keys C-c y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS break"
