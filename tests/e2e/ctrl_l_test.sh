#!/usr/bin/env bash
# Ctrl-L draws the whole screen again after something else wrote over it, in pane mode and on the
# command line, and changes nothing else: the pane cursor, the line being typed and the keys after
# it act as before.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
for i in 1 2 3 4 5; do echo "$i" >"$fixture/FILE$i.TXT"; done

# Writes over the screen straight to the terminal, past the program.
scribble() {
  local tty
  tty="$(tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
  printf '\033[m\033[H\033[2JSCRIBBLE\033[12;30HSCRIBBLE\033[5;5H' >"$tty"
  wait_for "SCRIBBLE"
}
# The screen but its first row, where the clock ticks.
steady_screen() { screen_text | sed 1d; }

# repaint_and_compare CURSOR: scribbles, Ctrl-L, and the screen and cursor are as before.
repaint_and_compare() {
  local before
  before="$(steady_screen)"
  scribble
  send_keys C-l
  wait_gone "SCRIBBLE"
  wait_cursor "$1"
  [ "$(steady_screen)" = "$before" ] || fail "the screen after Ctrl-L differs from the one before"
}

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     5 Files"

# Pane mode: the cursor on FILE2 stays there, and Down goes on to FILE3.
send_keys Down Down
wait_row 10 "^►"
repaint_and_compare "$(cursor)"
screen_text | grep -qF "invalid" && fail "Ctrl-L was taken as a key"
send_keys Down
wait_row 11 "^►"
[ "$(entry_name 11)" = "FILE3.TXT" ] || fail "the pane cursor moved during the repaint"

# The command line: the typed text and the field cursor stay, and typing goes on where it was.
send_keys F7
wait_cursor "3,20"
send_keys -l "echo hi"
wait_for "echo hi__"
repaint_and_compare "10,20"
send_keys -l " there"
wait_for "echo hi there__"
send_keys F7
wait_row 11 "^►"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS ctrl_l"
