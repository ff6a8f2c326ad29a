#!/usr/bin/env bash
# A squeeze of a large file, into Path 2 and in place: it shows how far it has come while it
# runs, SIGTERM ends the program in the middle of it, and Ctrl-C brings up the quit question at
# once, whose Y ends it. Whatever stops it, the file is as it was and nothing else is left: no
# output, no work file.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/drive"
mkdir -p "$fixture/SRC" "$fixture/DST"
# Text (squeezing reads it twice at a few hundred MB/s: seconds for the whole file).
big_text() { { yes "a line of text that the squeezer codes over and over again" || true; } | head -c 1G; }
big_text >"$fixture/SRC/BIG.TXT"

# until_working FILE: until the program holds FILE open, i.e. the squeeze runs.
until_working() {
  local file="$1" pid i
  pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
  for ((i = 0; i < 2000; i++)); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$file"; then return 0; fi
    sleep 0.005
  done
  fail "the squeeze never started"
}

# squeeze_big PLACE: starts the squeeze of BIG.TXT from SRC into DST ("two-pane") or of DST's
# own BIG.TXT ("in-place") and waits until its figures show on its line.
squeeze_big() {
  start_reporting "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
  wait_for "F1=Help"
  if [ "$1" = two-pane ]; then
    mark_first_file s
  else
    panes_to_src_dst
    send_keys F6
    wait_row 6 "►Path 2"
    send_keys Down
    wait_row 9 "^►"
    send_keys s
  fi
  wait_row 9 "^► S BIG\.TXT"
  send_keys F5
  if [ "$1" = in-place ]; then
    wait_for "already exists in destination"
    send_keys o
  fi
  until_working "BIG.TXT"
  # Bytes done and the percentage, beside the file's name in the progress window.
  wait_row 8 "Squeezing     1 of     1 :BIG\.TXT +[0-9,]+ +[0-9]+%" 10
}

# left_as_before DIR: the directory holds BIG.TXT alone, byte for byte as it was made.
left_as_before() {
  [ "$(ls -A "$fixture/$1")" = "BIG.TXT" ] || fail "$1 holds: $(ls -A "$fixture/$1")"
  big_text | cmp -s - "$fixture/$1/BIG.TXT" || fail "$1/BIG.TXT changed"
}

now_ms() { date +%s%3N; }

# SIGTERM, into Path 2 and in place.
for place in two-pane in-place; do
  squeeze_big "$place"
  t0="$(now_ms)"
  kill -s TERM "$(program_pid kelpo)"
  ended="$(wait_ended 10)"
  echo "SIGTERM $place: ended $(($(now_ms) - t0)) ms after the signal"
  [ "$ended" = "signal $(kill -l TERM)" ] || fail "SIGTERM $place: ended by $ended"
  [ "$(cat "$E2E_TMP/tty")" = cooked ] || fail "SIGTERM $place: the terminal was left raw"
  if [ "$place" = two-pane ]; then
    [ -z "$(ls -A "$fixture/DST")" ] || fail "SIGTERM two-pane: DST holds: $(ls -A "$fixture/DST")"
    left_as_before SRC
    mv "$fixture/SRC/BIG.TXT" "$fixture/DST/BIG.TXT"
  else
    left_as_before DST
  fi
  stop_program
done

# Ctrl-C in place: the question comes up while the squeeze runs; Y ends the program.
squeeze_big in-place
send_keys C-c
wait_for "Quit Kelpo session?" 2
until_working "BIG.TXT"  # the question came in the middle of the file
send_keys y
ended="$(wait_ended 10)"
[ "$ended" = "status 0" ] || fail "Ctrl-C: ended by $ended"
left_as_before DST
stop_program
echo "PASS stop_during_squeeze"
