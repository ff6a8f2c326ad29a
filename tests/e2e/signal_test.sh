#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGQUIT end the program through its clean-up: the terminal is given back
# in its normal modes, the screen of the program is gone, and the shell sees the signal as the
# cause of the end. A SIGHUP while the quit question waits ends it without an answer. A file that
# outgrows the file-size limit (ulimit -f) is a write error, and the program goes on.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
echo one >"$fixture/ONE.TXT"

for sig in TERM HUP QUIT; do
  start_reporting "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
  wait_for "F1=Help"
  if [ "$sig" = HUP ]; then
    send_keys Escape
    wait_for "Quit Kelpo session?"
  fi
  pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
  kill -s "$sig" "$pid"
  ended="$(wait_ended)"
  [ "$ended" = "signal $(kill -l "$sig")" ] || fail "SIG$sig: ended by $ended"
  [ "$(cat "$E2E_TMP/tty")" = cooked ] || fail "SIG$sig: the terminal was left raw"
  wait_gone "F1=Help"
  screen_text | grep -qF "Quit Kelpo" && fail "SIG$sig: the program's screen is still there"
  stop_program
done
mkdir -p "$fixture/DST" "$fixture/SRC"
head -c 1048576 /dev/urandom >"$fixture/SRC/BIG.DAT"
start_reporting "$fixture" bash -c 'ulimit -f 64; exec "$@"' _ env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
mark_first_file c
wait_for "Copies      1"
send_keys F5
wait_for "Error Writing file."
[ -z "$(ls -A "$fixture/DST")" ] || fail "the copy left: $(ls -A "$fixture/DST")"
send_keys Enter
wait_gone "Processing Error"
send_keys C-c y
ended="$(wait_ended)"
[ "$ended" = "status 0" ] || fail "after the write error: ended by $ended"
[ "$(cat "$E2E_TMP/tty")" = cooked ] || fail "after the write error: the terminal was left raw"
echo "PASS signal"
