#!/usr/bin/env bash
# The clock draws only on the program's own screen: not on the screen cleared for a child that
# could not be started (its "not found" and the pause after it), nor at a $(PAUSE) of a menu
# item; back on the main screen it runs again.
source "$(dirname "$0")/lib.sh"

drive="$E2E_TMP/drive"
conf="$E2E_TMP/conf"
mkdir -p "$drive" "$conf"
printf 'x' >"$drive/A.TXT"
cat >"$conf/KELPO.INI" <<'INI'
060menu=d,0,0,Wait first
060menu=c,$(PAUSE)
060menu=c,true
060menu=e
INI

# rows_stay_blank WHAT: rows 1 and 3 stay empty while the clock has more than a second to tick.
rows_stay_blank() {
  sleep 1.3
  local r
  for r in 1 3; do
    [ -z "$(row "$r" | tr -d ' ')" ] || fail "$1: row $r shows: $(row "$r")"
  done
}

clock_runs() {
  wait_row 1 "[0-9]:[0-9][0-9]:[0-9][0-9] [ap]m"
}

for case in missing-interpreter pause; do
  comspec=/bin/sh
  [ "$case" = missing-interpreter ] && comspec="$E2E_TMP/no/such/sh"
  start_program "$drive" env KELPO_DRIVES="C=$drive" INIT="$conf" COMSPEC="$comspec" "$BUILD_DIR/kelpo"
  wait_for "KELPO File Management"
  clock_runs
  if [ "$case" = missing-interpreter ]; then
    send_keys F7
    send_keys "true" Enter
    wait_for "/c true not found"
  else
    send_keys F4
    wait_for "Main Menu"
    send_keys a
  fi
  wait_for "Hit a key to continue"
  rows_stay_blank "$case"
  send_keys Space
  if [ "$case" = pause ]; then
    # The end pause of the item, after the child has had the terminal.
    wait_for "Hit a key to continue"
    send_keys Space
    wait_for "Main Menu"
    send_keys Escape
  fi
  wait_for "KELPO File Management"
  clock_runs
  stop_program
done
echo "PASS clock_child"
