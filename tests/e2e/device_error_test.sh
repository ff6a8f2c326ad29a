#!/usr/bin/env bash
# kelpo meets a read-only file system (a read-only bind mount of DST in a mount namespace of its
# own): a copy into it puts up the " Hardware device error " window; Retry once the mount is
# writable again copies the file; Abort ends the program at once with status 255, the terminal
# given back and no work file left. Needs the right to make a mount namespace (root).
source "$(dirname "$0")/lib.sh"

if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: no mount namespaces here"
  exit 77
fi

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/DST" "$fixture/SRC"
printf 'alpha\n' >"$fixture/SRC/A.TXT"
printf 'bravo\n' >"$fixture/SRC/B.TXT"

cat >"$E2E_TMP/ro.sh" <<'SH'
dst="$1"; shift
mount --bind "$dst" "$dst" && mount -o remount,bind,ro "$dst" || exit 99
exec "$@"
SH

# start_read_only: kelpo in its own mount namespace, DST read-only there.
start_read_only() {
  start_reporting "$fixture" unshare -m --propagation private bash "$E2E_TMP/ro.sh" "$fixture/DST" \
    env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
  wait_for "F1=Help"
}

# The window for a copy of A.TXT into the read-only DST.
copy_first_file() {
  mark_first_file c
  wait_for "Copies      1"
  send_keys F5
  wait_for "Hardware device error" 15
  wait_for "Attempted to write to a write-protected disk"
  wait_for "Disk error writing to drive C,"
  wait_for "error occured in Directory"
  screen_text | grep -qF "Abort the program" || fail "no Abort choice"
  screen_text | grep -qF "Retry operation" || fail "no Retry choice"
  screen_text | grep -qF "Ignore process" || fail "no Ignore choice"
}

start_read_only
copy_first_file
# The user makes the disk writable and retries.
pid="$(program_pid kelpo)" || fail "kelpo not found"
nsenter -t "$pid" -m mount -o remount,bind,rw "$fixture/DST" || fail "could not make DST writable"
send_keys Down
sleep 0.2
send_keys Enter
wait_gone "Hardware device error" 15
wait_for "F1=Help"
for i in $(seq 1 40); do [ -e "$fixture/DST/A.TXT" ] && break; sleep 0.05; done
cmp "$fixture/SRC/A.TXT" "$fixture/DST/A.TXT" || fail "the retried copy is not there"
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
ended="$(wait_ended)"
[ "$ended" = "status 0" ] || fail "ended with $ended after the retry, expected status 0"
stop_program
rm -f "$fixture/DST/A.TXT"

# Abort: the program ends at once with 255.
start_read_only
copy_first_file
send_keys Enter
ended="$(wait_ended 15)"
[ "$ended" = "status 255" ] || fail "ended with $ended after Abort, expected status 255"
[ "$(cat "$E2E_TMP/tty")" = "cooked" ] || fail "the terminal was not given back"
[ -z "$(ls -A "$fixture/DST")" ] || fail "Abort left something in DST: $(ls -A "$fixture/DST")"
cmp <(printf 'alpha\n') "$fixture/SRC/A.TXT" || fail "the source changed"
echo "PASS device_error"
