#!/usr/bin/env bash
# Child programs for real: F4 into a two-level menu from a KELPO.INI, an item that runs printf
# into a file (the name under the cursor, with a blank and a $ in it, reaches printf as one
# word), the menu back at the same place; a typed line with the end pause over its output; a
# batch copy and its exit status; --version and --help.
source "$(dirname "$0")/lib.sh"

drive="$E2E_TMP/drive"
conf="$E2E_TMP/conf"
out="$E2E_TMP/out"
mkdir -p "$drive" "$conf" "$out"
printf 'x' >"$drive/a \$b.txt"
cat >"$conf/KELPO.INI" <<INI
060menu=d,0,1,Tools
060menu=d,0,0,Say hello
060menu=c,echo hello
060menu=d,1,0,Show the date
060menu=c,date
060menu=d,1,0,Write the name under the cursor
060menu=c,\$(NOPAUSE)
060menu=c,printf '%s|%s\\n' \$(FILE) \$(ACTPATH) >> $out/names.txt
060menu=e
INI

run_kelpo="KELPO_DRIVES=C=$(printf %q "$drive") INIT=$(printf %q "$conf") SHELL=/bin/sh COMSPEC="
start_program "$drive" sh -c "$run_kelpo $(printf %q "$BUILD_DIR/kelpo")"
wait_for "KELPO File Management"
wait_row 8 "AB~"
send_keys F4
wait_for "Main Menu"
send_keys a
wait_for "Tools Menu"
send_keys b
# The item ran without a pause: the menu is back with the same item current.
for i in $(seq 1 100); do [ -s "$out/names.txt" ] && break; sleep 0.05; done
wait_for "Tools Menu"
wait_for "[B] Write the name under the cursor"
[ "$(cat "$out/names.txt")" = "a \$b.txt|$drive" ] || fail "names.txt: $(cat "$out/names.txt")"
# Another item: its end pause stands under what the child wrote, then the menu comes back.
send_keys a
wait_for "Hit a key to continue"
screen_text | grep -qE "[0-9]{4}" || fail "the date is not shown above the pause"
send_keys Space
wait_for "[A] Show the date"
send_keys Escape
wait_gone "Tools Menu"
send_keys Escape
wait_gone "Main Menu"

# A typed line in command-line mode: run in the shell, case kept, pause, screen back.
send_keys F7
send_keys "printf 'Typed Line' > $out/typed.txt" Enter
wait_for "Hit a key to continue"
send_keys Space
wait_for "KELPO File Management"
[ "$(cat "$out/typed.txt")" = "Typed Line" ] || fail "typed.txt: $(cat "$out/typed.txt" 2>/dev/null)"
send_keys Escape
wait_for "Quit Kelpo session?"
send_keys y
status="$(wait_exit)"
[ "$status" = "0" ] || fail "exit status $status"
stop_program

# A batch run: marks, copies with /A over an existing file, ends with status 0 and no question.
mkdir -p "$drive/SRC" "$drive/DST"
printf 'one' >"$drive/SRC/ONE.TXT"
printf 'two' >"$drive/SRC/TWO.DOC"
printf 'old' >"$drive/DST/ONE.TXT"
rm -f "$E2E_TMP/status"
start_program "$drive" sh -c "$run_kelpo $(printf %q "$BUILD_DIR/kelpo") COPY 'C:\\SRC\\*.TXT' 'C:\\DST' /A"
status="$(wait_exit)"
[ "$status" = "0" ] || fail "batch exit status $status"
[ "$(cat "$drive/DST/ONE.TXT")" = "one" ] || fail "ONE.TXT not replaced"
[ ! -e "$drive/DST/TWO.DOC" ] || fail "TWO.DOC copied though the mask was *.TXT"
stop_program

version="$("$BUILD_DIR/kelpo" --version)"
[ "$version" = "kelpo 002.001" ] || fail "version: $version"
"$BUILD_DIR/kelpo" --help | grep -q "^Usage: kelpo " || fail "no usage"
echo "PASS user_menu"
