#!/usr/bin/env bash
# A directory marked C: F5 shows its tree, F4 switches one subdirectory off, F5 copies the rest;
# the destination tree is checked on disk. Then F9 browses the tree and Enter moves the pane.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/DST" "$fixture/SRC/T/A/AA" "$fixture/SRC/T/B"
head -c 5000 /dev/urandom >"$fixture/SRC/T/top.dat"
head -c 700 /dev/urandom >"$fixture/SRC/T/A/a.dat"
head -c 900 /dev/urandom >"$fixture/SRC/T/A/AA/aa.dat"
head -c 1200 /dev/urandom >"$fixture/SRC/T/B/b.dat"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     2 Dirs"
panes_to_src_dst
# ".." first, then T.
send_keys Down
wait_row 9 "^►"
send_keys c
wait_row 9 "^. C T "

send_keys F5
wait_for "Directory tree for - C:\\SRC" 15
wait_for "F5=Process Active Nodes"
row 5 | grep -qF "<ROOT>" || fail "no root row"
row 5 | grep -qE "5 dirs +4 files" || fail "totals of the tree: $(row 5)"
row 6 | grep -qF "T  " || fail "no node T"
# Down to T, Right to A, F4 switches A and AA off; then process.
send_keys Down Right
sleep 0.2
send_keys F4
sleep 0.2
send_keys F5
wait_gone "Directory tree for" 15
wait_for "F1=Help"
wait_for "Copies      0" 15
sleep 0.5

cmp "$fixture/SRC/T/top.dat" "$fixture/DST/T/top.dat" || fail "top.dat not copied"
cmp "$fixture/SRC/T/B/b.dat" "$fixture/DST/T/B/b.dat" || fail "B/b.dat not copied"
[ ! -e "$fixture/DST/T/A" ] || fail "the switched-off A was copied"
[ -e "$fixture/SRC/T/A/AA/aa.dat" ] || fail "a copy changed its source"

# F9: the tree of SRC; Down, Right to A, Enter: the pane goes there.
send_keys F9
wait_for "Directory tree for - C:\\SRC" 15
wait_for "F3=Goto Directory"
send_keys Down Right
sleep 0.2
send_keys Enter
wait_gone "Directory tree for" 15
wait_for "C:\\SRC\\T\\A"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS directory_tree"
