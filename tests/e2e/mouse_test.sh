#!/usr/bin/env bash
# The mouse under tmux: the program turns its reporting on (SGR form), a click puts the pane cursor
# on an entry, a double click enters a directory, the wheel moves through a long list, a click on a
# key-bar label acts as its key (F10, F5), one outside the drive window leaves it, one on "(Y)es"
# answers the quit question; reporting is off while a child runs and after the end, and never on
# with KELPO_MOUSE=0.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/DST" "$fixture/MANY"
for i in 1 2 3 4 5; do echo "$i" >"$fixture/FILE$i.TXT"; done
(cd "$fixture/MANY" && for i in $(seq -w 1 3000); do : >"F$i.DAT"; done)

mouse_flags() { tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" '#{mouse_any_flag}#{mouse_sgr_flag}'; }
hex() { printf '%s' "$1" | od -An -tx1; }
# press BUTTON COL ROW: a press and its release, as the terminal reports them in SGR form.
press() { send_keys -H $(hex $'\e'"[<$1;$2;$3M") $(hex $'\e'"[<$1;$2;$3m"); }
click() { press 0 "$1" "$2"; }
# double_click COL ROW: two presses and releases in one go, well within the double-click time.
double_click() {
  send_keys -H $(hex $'\e'"[<0;$1;$2M") $(hex $'\e'"[<0;$1;$2m") $(hex $'\e'"[<0;$1;$2M") $(hex $'\e'"[<0;$1;$2m")
}
wheel_down() { send_keys -H $(hex $'\e'"[<65;$1;$2M"); }
wait_flags() {
  local want="$1" i
  for ((i = 0; i < 100; i++)); do
    [ "$(mouse_flags)" = "$want" ] && return 0
    sleep 0.05
  done
  fail "mouse flags $(mouse_flags), expected $want"
}

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     5 Files"
wait_flags 11

# A click on FILE3's name (row 12): the pane cursor goes there.
click 8 12
wait_row 12 "^►"
row 12 | grep -qF "FILE3.TXT" || fail "the cursor is not on FILE3"

# A double click on MANY (row 9) enters it; the wheel then moves through its 3,000 entries.
double_click 6 9
wait_for "Path 1 = C:\\MANY"
wait_for " 3,000 Files"
for i in 1 2 3 4 5 6 7 8; do wheel_down 10 12; done
wait_for "F0024.DAT"
wait_row 18 "^►"
row 18 | grep -qF "F0024.DAT" || fail "eight wheel steps did not move 24 entries"

# "F10=Drive" on the key bar opens the drive window; a click outside it closes it as Esc does.
col=$(( $(row 24 | sed 's/F10=Drive.*//' | wc -m) + 1 ))
click "$col" 24
wait_for "Change drive to:"
click 75 3
wait_gone "Change drive to:"
# "F5=Do Marks" processes a copy mark (typed in the mark field, clicked into): F0024 goes to
# pane 2's C:\.
click 3 18
wait_cursor "3,18"
send_keys c
wait_for "Copies      1"
col=$(( $(row 23 | sed 's/F5=Do Marks.*//' | wc -m) + 2 ))
click "$col" 23
for ((i = 0; i < 100; i++)); do [ -e "$fixture/F0024.DAT" ] && break; sleep 0.05; done
[ -e "$fixture/F0024.DAT" ] || fail "the click on F5=Do Marks did not copy the marked file"
wait_for "Copies      0"

# A child program: no mouse reports while it runs, back on after it.
send_keys F7
wait_cursor "3,20"
send_keys -l "sleep 2"
send_keys Enter
wait_flags 00
wait_for "Hit a key to continue" 5
[ "$(mouse_flags)" = "00" ] || fail "mouse reporting on before the screen is back"
send_keys Space
wait_for "F1=Help"
wait_flags 11

# The quit question answered by a click on "(Y)es".
send_keys Escape
wait_for "Quit Kelpo session?"
col=$(( $(row 22 | sed 's/(Y)es.*//' | wc -m) + 1 ))
click "$col" 22
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
wait_flags 00

# KELPO_MOUSE=0: the terminal keeps its own mouse.
stop_program
start_program "$fixture" env KELPO_DRIVES="C=$fixture" KELPO_MOUSE=0 "$BUILD_DIR/kelpo"
wait_for "F1=Help"
sleep 0.3
[ "$(mouse_flags)" = "00" ] || fail "mouse reporting on with KELPO_MOUSE=0"
