#!/usr/bin/env bash
# The quit question's C on a directory that has gone away: the program ends with status 0 and
# its "Path not found" stays on the terminal after the screen is given back.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/GONE"
cwd_file="$E2E_TMP/cwd"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" KELPO_CWD_FILE="$cwd_file" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
send_keys Enter
wait_for "Path 1 = C:\\GONE"
rmdir "$fixture/GONE"
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys c
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
wait_gone "F1=Help"
screen_text | grep -qxF "kelpo: Path not found" || fail "the message did not stay on the terminal"
[ ! -s "$cwd_file" ] || fail "a directory was handed to the shell: $(cat "$cwd_file")"
echo "PASS exit_message"
