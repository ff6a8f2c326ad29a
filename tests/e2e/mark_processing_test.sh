#!/usr/bin/env bash
# An F5 run: C, M and D marks in Path 1, a File Exists prompt answered with O, and every file
# checked byte for byte afterwards.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/DST" "$fixture/SRC"
head -c 70000 /dev/urandom >"$fixture/SRC/A.TXT"
head -c 123 /dev/urandom >"$fixture/SRC/B.TXT"
head -c 500 /dev/urandom >"$fixture/SRC/C.TXT"
head -c 4096 /dev/urandom >"$fixture/SRC/E.TXT"
head -c 10 /dev/urandom >"$fixture/DST/E.TXT"
head -c 300 /dev/urandom >"$fixture/DST/KEEP.DAT"
cp -p "$fixture/SRC/B.TXT" "$E2E_TMP/B.orig"
cp -p "$fixture/DST/KEEP.DAT" "$E2E_TMP/KEEP.orig"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     2 Dirs"
panes_to_src_dst
wait_for "     4 Files"
# ".." first, then A B C E: mark C, M, D, C.
send_keys Down
wait_row 9 "^►"
send_keys c m d c
wait_for "Copies      2"
screen_text | grep -qF "Moves       1" || fail "move not counted"
screen_text | grep -qF "Deletes     1" || fail "delete not counted"

send_keys F5
wait_for "already exists in destination" 15
send_keys o
wait_gone "already exists in destination" 15
wait_for "F1=Help"
sleep 0.5

cmp "$fixture/SRC/A.TXT" "$fixture/DST/A.TXT" || fail "A.TXT copy differs"
cmp "$E2E_TMP/B.orig" "$fixture/DST/B.TXT" || fail "B.TXT move differs"
[ ! -e "$fixture/SRC/B.TXT" ] || fail "B.TXT still in SRC after the move"
[ ! -e "$fixture/SRC/C.TXT" ] || fail "C.TXT not deleted"
cmp "$fixture/SRC/E.TXT" "$fixture/DST/E.TXT" || fail "E.TXT not overwritten"
cmp "$E2E_TMP/KEEP.orig" "$fixture/DST/KEEP.DAT" || fail "an unmarked file changed"
[ "$(stat -c %Y "$fixture/SRC/A.TXT")" = "$(stat -c %Y "$fixture/DST/A.TXT")" ] || fail "copy lost the date and time"
# Both panes were read again: no mark survives the run.
screen_text | grep -qF "Copies      0" || fail "statistics not cleared after the run"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS mark_processing"
