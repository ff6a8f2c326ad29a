#!/usr/bin/env bash
# Names typed on the command line as the host has them: `cd Long Directory Name` enters that
# directory (no question, nothing made), and MD makes a directory under the name as typed.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/drive"
mkdir -p "$fixture/Long Directory Name" "$fixture/OTHER"
echo inside >"$fixture/Long Directory Name/inside.txt"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
send_keys F7
wait_cursor "3,20"
send_keys -l "cd Long Directory Name"
send_keys Enter
wait_for "Path 1 = C:\\LONG~"
wait_for "INSIDE.TXT"
screen_text | grep -qF "does not exist" && fail "cd asked to create a directory that is there"
[ "$(ls "$fixture" | wc -l)" = 2 ] || fail "cd made something: $(ls "$fixture" | tr '\n' ' ')"

send_keys -l 'md \New Mixed Dir'
send_keys Enter
wait_for "Create it? (Y/N)"
send_keys y
wait_gone "Create it? (Y/N)"
for ((i = 0; i < 100; i++)); do [ -d "$fixture/New Mixed Dir" ] && break; sleep 0.05; done
[ -d "$fixture/New Mixed Dir" ] || fail "MD did not make the directory as typed: $(ls "$fixture" | tr '\n' ' ')"
[ ! -e "$fixture/NEW MIXED DIR" ] || fail "MD made the directory in capitals"

send_keys F7
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS typed_names"
