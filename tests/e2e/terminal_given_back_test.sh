#!/usr/bin/env bash
# The terminal is given back when the program is stopped or killed by a signal, not only when it
# ends by itself. A stop (SIGTSTP from outside) leaves the terminal as the shell had it (cooked
# modes, no mouse reports, no alternate screen, no keypad mode); the continue takes it back whole
# (the same screen, mouse reports, keys in raw mode). Where the kernel drops the stop (a bare tmux
# pane: an orphaned process group), the program goes on as it was. A fatal signal (SIGSEGV,
# SIGABRT) gives the terminal back and still ends the program by that signal; in a sanitizer
# build the sanitizer's handler takes SIGSEGV after that and ends it with its report.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SUB"
for i in 1 2 3; do echo "$i" >"$fixture/FILE$i.TXT"; done
sanitized=0
grep -q '^KELPO_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null && sanitized=1

shell_side="00 0 00 1"
# The screen below the clock's row.
below_clock() { screen_text | sed -n '2,25p'; }
# The keys act, in raw mode: F10 opens the drive window, Esc closes it.
keys_work() {
  send_keys F10
  wait_for "Change drive to:"
  send_keys Escape
  wait_gone "Change drive to:"
}

# ---- SIGTSTP under a job-control shell, then SIGCONT ----
start_job "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "     3 Files"
wait_pane_flags "11 1 11 1"
send_keys Down
wait_row 9 "^►"
before="$(below_clock)"
pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
for round in 1 2; do
  kill -TSTP "$pid"
  stopped="$(wait_stopped)"
  [ "$stopped" = "stopped $(kill -l TSTP) cooked" ] || fail "stop $round: $stopped"
  [ "$(pane_flags)" = "$shell_side" ] || fail "stop $round: the pane is left with $(pane_flags)"
  wait_gone "F1=Help"
  continue_job
  wait_for "F1=Help"
  wait_pane_flags "11 1 11 1"
  wait_row 9 "^►"
  [ "$(below_clock)" = "$before" ] || fail "continue $round: the screen is not the one before the stop"
  keys_work
done
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
ended="$(wait_ended)"
[ "$ended" = "status 0" ] || fail "after the stops: ended by $ended"
stop_program

# ---- SIGTSTP where the kernel drops the stop ----
start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "     3 Files"
wait_pane_flags "11 1 11 1"
before="$(below_clock)"
pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
kill -TSTP "$pid"
sleep 0.3
wait_pane_flags "11 1 11 1"
wait_for "F1=Help"
[ "$(below_clock)" = "$before" ] || fail "a dropped stop: the screen is not the one before"
keys_work
stop_program

# ---- Fatal signals ----
for sig in SEGV ABRT; do
  start_reporting "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
  wait_for "F1=Help"
  wait_pane_flags "11 1 11 1"
  pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
  kill -s "$sig" "$pid"
  ended="$(wait_ended)"
  if [ "$sig" = SEGV ] && [ "$sanitized" = 1 ]; then
    [[ "$ended" == "status "[1-9]* ]] || fail "SIG$sig in a sanitizer build: ended by $ended"
  else
    [ "$ended" = "signal $(kill -l "$sig")" ] || fail "SIG$sig: ended by $ended"
  fi
  [ "$(cat "$E2E_TMP/tty")" = cooked ] || fail "SIG$sig: the terminal was left raw"
  [ "$(pane_flags)" = "$shell_side" ] || fail "SIG$sig: the pane is left with $(pane_flags)"
  stop_program
done
echo "PASS terminal_given_back"
