#!/usr/bin/env bash
# pkelpo: F10 lists the drives ("Drives", each "X: - Drive") and the chosen one takes the pane;
# with the terminal's focus elsewhere (the focus-out report a terminal sends) the end of an F5
# run comes as the " KELPO Process completed " notice, which only Esc closes; back in focus a
# run ends quietly. The quit question is the short one.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/tree"
other="$E2E_TMP/other"
mkdir -p "$fixture/DST" "$fixture/SRC" "$other"
printf 'alpha\n' >"$fixture/SRC/A.TXT"
printf 'bravo\n' >"$fixture/SRC/B.TXT"
printf 'on d\n' >"$other/ON_D.TXT"

start_program "$fixture" env KELPO_DRIVES="C=$fixture;D=$other" "$BUILD_DIR/pkelpo"
wait_for "F1=Help"
screen_text | grep -qF "OS/2" || fail "no OS/2 label"

send_keys F10
wait_for "Drives"
wait_for "C: - Drive"
screen_text | grep -qF "D: - Drive" || fail "D: not listed"
screen_text | grep -qF "Change Drive" && fail "the letter window came instead of the list"
send_keys Down
sleep 0.2
send_keys Enter
wait_for "Path 1 = D:\\"
wait_for "ON_D.TXT"
send_keys F10
wait_for "C: - Drive"
send_keys Enter
wait_for "Path 1 = C:\\"

# The terminal reports that it lost the focus; a run then ends with the notice.
mark_first_file c
wait_for "Copies      1"
send_keys -H 1b 5b 4f
send_keys F5
wait_for "KELPO Process completed" 15
wait_for "All MARK functions completed.  Hit <ESC> to"
send_keys x
sleep 0.3
screen_text | grep -qF "KELPO Process completed" || fail "a key other than Esc closed the notice"
send_keys Escape
wait_gone "KELPO Process completed"
cmp "$fixture/SRC/A.TXT" "$fixture/DST/A.TXT" || fail "A.TXT not copied"

# Back in focus: the next run ends without a notice.
send_keys -H 1b 5b 49
send_keys Down
sleep 0.2
send_keys c
wait_for "Copies      1"
send_keys F5
for i in $(seq 1 60); do [ -e "$fixture/DST/B.TXT" ] && break; sleep 0.05; done
sleep 0.5
screen_text | grep -qF "KELPO Process completed" && fail "a notice though the terminal is in focus"
cmp "$fixture/SRC/B.TXT" "$fixture/DST/B.TXT" || fail "B.TXT not copied"

send_keys Escape
wait_for "Quit Kelpo session? (<ESC> (Y)es)  (N)o ..."
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status, expected 0"
echo "PASS os2_flavour"
