#!/usr/bin/env bash
# An unknown option: the tutorial of KELPO.DOC opens at page 4, pages back, and Esc ends the
# program with status 1 and the reason printed once the terminal is back.
source "$(dirname "$0")/lib.sh"

fixture="$E2E_TMP/doc"
mkdir -p "$fixture"
for i in $(seq 1 100); do printf 'Tutorial line %d\r\n' "$i"; done >"$fixture/KELPO.DOC"

start_program "$fixture" sh -c "KELPO_DRIVES=C=$fixture $(printf %q "$BUILD_DIR/kelpo") /Z 2>$E2E_TMP/err"
wait_for " KELPO tutorial"
wait_row 2 "Tutorial line 67 *$"
send_keys PageUp
wait_row 2 "Tutorial line 45 *$"
send_keys Escape
status="$(wait_exit)"
[ "$status" = "1" ] || fail "exit status $status"
grep -qF "kelpo: Unknown option /Z" "$E2E_TMP/err" || fail "no reason printed: $(cat "$E2E_TMP/err")"
echo "PASS tutorial"
