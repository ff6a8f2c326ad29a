#!/usr/bin/env bash
# Start-up in a fixture directory with an init file that changes two colours; the main screen
# shows; Esc and Y end the program with status 0.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
printf 'hello\n' >"$fixture/README.TXT"
cat >"$fixture/KELPO.INI" <<'INI'
# two colours changed
001scrn_border_for = light red   # frame lines
002scrn_border_bck=black
INI

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "KELPO File Management"
wait_for "F1=Help"
screen_text | grep -qF "Path 1 = C:\\" || fail "path line missing"
screen_text | grep -qF "Dir Space" || fail "statistics column missing"
screen_text | grep -qF "Quillmark Business Systems" || fail "bottom frame missing"
# The frame is light red on black, as the init file says; the pane area keeps its blue.
frame="$(screen_escapes | sed -n 4p)"
echo "$frame" | cat -v | head -c 300; echo
echo "$frame" | grep -qE $'\e\\[([0-9;]*;)?(91|38;5;9)(;[0-9;]*)?m' || fail "frame colour not light red"
echo "$frame" | grep -qE $'\e\\[([0-9;]*;)?(40|48;5;0)(;[0-9;]*)?m' || fail "frame background not black"
echo "$frame" | grep -qE $'\e\\[([0-9;]*;)?(44|48;5;4)(;[0-9;]*)?m' || fail "pane area not blue"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys n
wait_gone "Quit Kelpo session?"
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status, expected 0"
echo "PASS startup_quit"
