#!/usr/bin/env bash
# A file system mounted inside a drive: the pane's free figure is that of the directory it
# shows, drawn anew as the pane enters the mount and as it leaves it. The program runs in a
# mount namespace of its own that holds a 1 MiB tmpfs at C:\SMALL; where mounting is not
# allowed the test is skipped.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/SMALL"
if ! unshare -m --propagation private sh -c "mount -t tmpfs -o size=1m kelpo-e2e '$fixture/SMALL'" 2>/dev/null; then
  echo "SKIP: mounting a tmpfs in a mount namespace is not allowed here"
  exit 77
fi

start_program "$fixture" unshare -m --propagation private sh -c \
  'mount -t tmpfs -o size=1m kelpo-e2e SMALL && exec env KELPO_DRIVES="C=$PWD" "$0"' "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     1 Dirs"
# Pane 1's free figure (the first one of row 4) and percent-full figure (row 3).
free_of_pane1() { row 4 | grep -oE 'free = +[0-9,]+[KMGT]?' | head -1 | sed 's/free = *//'; }
full_of_pane1() { row 3 | grep -oE 'Vol = +[0-9X]+% full' | head -1 | sed 's/Vol = *//'; }
root_free="$(free_of_pane1)"
[ -n "$root_free" ] && [ "$root_free" != "1,048,576" ] || fail "the drive's own free figure is that of the tmpfs"
row 8 | grep -qF "SMALL" || fail "SMALL is not the first entry"

send_keys Enter
wait_for "Path 1 = C:\\SMALL"
for ((i = 0; i < 100; i++)); do [ "$(free_of_pane1)" = "1,048,576" ] && break; sleep 0.05; done
[ "$(free_of_pane1)" = "1,048,576" ] || fail "free figure in the tmpfs: '$(free_of_pane1)'"
[ "$(full_of_pane1)" = "0% full" ] || fail "percent full in the tmpfs: $(full_of_pane1)"

# Back up through "..": the drive's figure again.
send_keys Enter
wait_for "Path 1 = C:\\ "
for ((i = 0; i < 100; i++)); do [ "$(free_of_pane1)" != "1,048,576" ] && break; sleep 0.05; done
[ "$(free_of_pane1)" != "1,048,576" ] || fail "the tmpfs figure stayed after leaving it"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS volume_figures"
