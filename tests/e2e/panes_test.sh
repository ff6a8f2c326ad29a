#!/usr/bin/env bash
# The panes over a 40-entry fixture: paging, a D mark and the statistics column, the Dual
# display, switching panes, the command line and the field keys.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
mkdir -p "$fixture/ALPHA" "$fixture/BETA"
for i in $(seq -w 1 38); do head -c $((10#$i * 100)) /dev/zero >"$fixture/FILE$i.TXT"; done

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_for "     2 Dirs"
wait_for "    38 Files"
row 8 | grep -qF "ALPHA" || fail "first entry is not the first directory"

# PgDn moves a page of eleven entries: the cursor lands on FILE09 (index 11).
send_keys PageDown
wait_for "FILE19.TXT"
# d on the file under the cursor marks it and counts it; the cursor goes on to the next entry.
marked_row=$(cursor_row)
name=$(entry_name "$marked_row")
send_keys d
wait_for "Deletes     1"
screen_text | grep -qE "^. D $name" || fail "no D mark on $name"
size=$(( 10#${name:4:2} * 100 ))
shown=$(printf "%d,%03d" $((size / 1000)) $((size % 1000)))
row 11 | grep -qE "║ +$shown║\$" || fail "Delete Space does not show $shown"

# F3: the Dual display, both panes side by side.
send_keys F3
wait_for "F3=Long"
row 8 | grep -qE "FILE[0-9]+\.TXT.*║║.*ALPHA" || fail "dual display does not show both panes"
send_keys F3
wait_for "F3=Dual"

# F6: pane 2 becomes active (the marker moves to the Path 2 line); its entries are shared, so
# the D mark shows there too.
send_keys F6
wait_row 6 "►Path 2"
send_keys F6
wait_row 5 "►Path 1"

marked_row_now=$(cursor_row)
# F7: the command line and back; Tab moves the field cursor from the mark to the name.
send_keys F7
wait_cursor "3,20"
send_keys F7
wait_cursor "3,$marked_row_now"
send_keys Tab
wait_cursor "5,$marked_row_now"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
[ -f "$fixture/$name" ] || fail "a mark alone deleted $name"
echo "PASS panes"
