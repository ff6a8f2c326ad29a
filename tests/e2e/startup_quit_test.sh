#!/usr/bin/env bash
# Start-up in a fixture directory with an init file that changes two colours; the main screen
# shows; Esc and Y end the program with status 0.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
printf 'hello\n' >"$fixture/README.TXT"
cat >"$fixture/KELPO.INI" <<'INI'
# two colours changed
000scrn_background = black
001scrn_border_for = light red   # frame lines
INI

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "KELPO File Management"
wait_for "F1=Help"
screen_text | grep -qF "Path 1 = C:\\" || fail "path line missing"
screen_text | grep -qF "Dir Space" || fail "statistics column missing"
screen_text | grep -qF "Quillmark Business Systems" || fail "bottom frame missing"
# The frame is light red (SGR 91) on black (40), as the init file says.
screen_escapes | sed -n 2p | grep -qE $'\e\\[(91|38;5;9)m' || fail "frame colour not light red"
screen_escapes | sed -n 2p | grep -qE $'\e\\[(40|48;5;0)m' || fail "background not black"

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
