#!/usr/bin/env bash
# SIGTERM and SIGHUP while a large file is being copied: the program ends by the signal with the
# terminal given back, and the destination holds exactly what it held before: an overwrite (O at
# File Exists) keeps the old file, a new copy leaves nothing, and no work file is left behind.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/drive"
mkdir -p "$fixture/SRC" "$fixture/DST"
# Large enough that the copy takes a while (a copy in the page cache runs at a few GiB/s).
dd if=/dev/zero of="$fixture/SRC/BIG.DAT" bs=4M count=1024 status=none

# until_copying PID: until the program holds its input open, i.e. the copy runs.
until_copying() {
  local pid="$1" i
  for ((i = 0; i < 2000; i++)); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "SRC/BIG.DAT"; then return 0; fi
    sleep 0.005
  done
  fail "the copy never started"
}

for sig in TERM HUP; do
  rm -rf "$fixture/DST" && mkdir "$fixture/DST"
  [ "$sig" = TERM ] && echo "the old file" >"$fixture/DST/BIG.DAT"
  start_reporting "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
  wait_for "F1=Help"
  mark_first_file c
  wait_for "Copies      1"
  send_keys F5
  if [ "$sig" = TERM ]; then
    wait_for "already exists in destination"
    send_keys o
  fi
  pid="$(program_pid kelpo)" || fail "no kelpo process in the pane"
  until_copying "$pid"
  kill -s "$sig" "$pid"
  ended="$(wait_ended 20)"
  [ "$ended" = "signal $(kill -l "$sig")" ] || fail "SIG$sig: ended by $ended"
  [ "$(cat "$E2E_TMP/tty")" = cooked ] || fail "SIG$sig: the terminal was left raw"
  left="$(ls -A "$fixture/DST")"
  if [ "$sig" = TERM ]; then
    [ "$left" = "BIG.DAT" ] || fail "SIGTERM: DST holds: $left"
    [ "$(cat "$fixture/DST/BIG.DAT")" = "the old file" ] || fail "SIGTERM: the old file was not kept"
  else
    [ -z "$left" ] || fail "SIGHUP: DST holds: $left"
  fi
  [ "$(stat -c %s "$fixture/SRC/BIG.DAT")" = 4294967296 ] || fail "SIG$sig: the source changed"
  stop_program
done
echo "PASS signal_during_copy"
