#!/usr/bin/env bash
# A window smaller than 80 x 25 shows a notice instead of the screen: keys typed meanwhile are
# typed blind and do nothing, and a Ctrl-C waits until its quit question can be seen.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
echo one >"$fixture/ONE.TXT"

small() {
  tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 70 -y 20
  wait_for "at least 80 x 25"
}
big() {
  tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 80 -y 25
  wait_gone "at least 80 x 25"
}

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "F3=Dual"

# F3 typed blind would switch to the Dual display.
small
send_keys F3
sleep 0.3
big
wait_for "F1=Help"
sleep 0.3
screen_text | grep -qF "F3=Dual" || fail "F3 typed while the window was too small was acted on"

# Ctrl-C and y typed blind: the program does not end; the question comes once it can be seen.
small
send_keys C-c y
sleep 0.5
[ ! -s "$E2E_TMP/status" ] || fail "a quit answer typed blind ended the program"
screen_text | grep -qF "at least 80 x 25" || fail "the notice went away in a small window"
big
wait_for "Quit Kelpo session?"
send_keys n
wait_gone "Quit Kelpo session?"

send_keys C-c y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS too_small"
