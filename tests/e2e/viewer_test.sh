#!/usr/bin/env bash
# F8 on a file of 100,000 lines: the viewer pages down far past its 45000-byte buffer and back
# up, showing exactly the lines that belong on each page, and Esc gives the main screen back.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/view"
mkdir -p "$fixture"
seq -f "Line %06g of the viewer fixture" 1 100000 >"$fixture/BIG.TXT"

start_program "$fixture" env KELPO_DRIVES="C=$fixture" "$BUILD_DIR/kelpo"
wait_for "F1=Help"
wait_row 8 "BIG\.TXT"

# page_top N: the viewer shows lines N to N+20 on rows 4-24.
page_top() {
  local n="$1" last
  last=$(printf "%06d" $((n + 20)))
  wait_row 4 "^║ Line $(printf "%06d" "$n") of the viewer fixture"
  wait_row 24 "^║ Line $last of the viewer fixture"
}

send_keys F8
wait_for " Viewing - C:\\BIG.TXT "
page_top 1
wait_for " File Start "
row 3 | grep -qF '....*....' || fail "no ruler"

# 100 pages down: 2,100 lines of 32 bytes, so the buffer is read afresh on the way.
for ((i = 0; i < 100; i++)); do send_keys PageDown; done
page_top 2101
screen_text | grep -qF " File Start " && fail "File Start still shown"
# 50 pages up: each page ends with the line that was at the top before it.
for ((i = 0; i < 50; i++)); do send_keys PageUp; done
page_top 1101
send_keys Down
page_top 1102
send_keys Up Up
page_top 1100

send_keys Escape
wait_gone " Viewing - "
wait_for "F1=Help"
wait_row 8 "BIG\.TXT"

send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
echo "PASS viewer"
