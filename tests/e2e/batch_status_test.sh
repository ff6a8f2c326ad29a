#!/usr/bin/env bash
# The exit status of batch runs and the line on standard error that stays once the terminal is
# back: a finished run, a source that cannot be read, entries that fail on the way, marked
# directories refused with a box, commands that act at once and fail, and invalid arguments.
source "$(dirname "$0")/lib.sh"

drive="$E2E_TMP/drive"
kelpo="$(printf %q "$BUILD_DIR/kelpo")"

fresh_drive() {
  rm -rf "$drive"
  mkdir -p "$drive/SRC/T/IN" "$drive/DST"
  printf 'small' >"$drive/SRC/A.TXT"
  printf 't' >"$drive/SRC/T/T.TXT"
  head -c 200000 /dev/zero >"$drive/SRC/BIG.DAT"
}

# batch_case NAME STATUS STDERR WRAPPER ARGS [WAIT KEY]...: runs kelpo ARGS through the shell
# words WRAPPER (which end in a place for the command), answers each WAIT text on the screen with
# KEY, and checks the exit status and that standard error holds STDERR (empty: nothing at all).
batch_case() {
  local name="$1" want="$2" err="$3" wrapper="$4" args="$5"
  shift 5
  fresh_drive
  rm -f "$E2E_TMP/status" "$E2E_TMP/err"
  start_program "$drive" sh -c "$wrapper env KELPO_DRIVES=C=$(printf %q "$drive") $kelpo $args 2>$E2E_TMP/err"
  while [ $# -ge 2 ]; do
    wait_for "$1"
    send_keys "$2"
    shift 2
  done
  local status
  status="$(wait_exit)"
  [ "$status" = "$want" ] || fail "$name: exit status $status, expected $want (stderr: $(cat "$E2E_TMP/err"))"
  if [ -z "$err" ]; then
    [ ! -s "$E2E_TMP/err" ] || fail "$name: stderr: $(cat "$E2E_TMP/err")"
  else
    grep -qF -- "$err" "$E2E_TMP/err" || fail "$name: stderr lacks '$err': $(cat "$E2E_TMP/err")"
  fi
  stop_program
}

batch_case success 0 "" "" "COPY 'C:\\SRC\\*.*' 'C:\\DST'"
[ "$(cat "$drive/DST/A.TXT")" = small ] || fail "success: A.TXT not copied"
batch_case "missing source" 2 "kelpo: COPY C:\\NOPE\\*.* to C:\\DST: C:\\NOPE cannot be read" "" "COPY 'C:\\NOPE\\*.*' 'C:\\DST'"
batch_case "invalid drive" 2 "kelpo: COPY Q:\\X\\*.* to C:\\DST: Invalid Input Drive spec" "" "COPY 'Q:\\X\\*.*' 'C:\\DST'"
# dash counts ulimit -f in blocks of 512 bytes: BIG.DAT outgrows the limit, A.TXT does not.
batch_case "write error" 2 "2 marked, 1 not done, 1 failed (Error Writing file.)" "ulimit -f 50;" \
  "COPY 'C:\\SRC\\*.*' 'C:\\DST'" "Processing Error" Enter
[ "$(cat "$drive/DST/A.TXT")" = small ] || fail "write error: A.TXT not copied"
[ ! -e "$drive/DST/BIG.DAT" ] || fail "write error: a part of BIG.DAT is left"
batch_case "directory into itself" 2 \
  "kelpo: COPYSUB C:\\SRC\\T to C:\\SRC\\T\\IN: 1 marked, 1 not done, 1 directory refused (C:\\SRC\\T holds the other path.)" \
  "" "COPYSUB 'C:\\SRC\\T' 'C:\\SRC\\T\\IN'" "holds the other path" Enter
[ -z "$(ls "$drive/SRC/T/IN")" ] || fail "directory into itself: something was copied"
batch_case "md made" 0 "" "" "MD 'C:\\DST\\New'" "Create it?" y
[ -d "$drive/DST/New" ] || fail "md made: no DST/New"
batch_case "md onto a file" 2 "kelpo: MD C:\\SRC\\A.TXT: MD failed (Directory not created.)" "" \
  "MD 'C:\\SRC\\A.TXT'" "Create it?" y
[ -f "$drive/SRC/A.TXT" ] || fail "md onto a file: A.TXT is no file now"
batch_case "unknown attribute letter" 1 "kelpo: Unknown attribute flag +Q" "" "CHMOD 'C:\\SRC\\*.TXT' +Q" \
  " KELPO tutorial" Escape
batch_case "invalid option" 1 "kelpo: Unknown option /Z" "" "COPY 'C:\\SRC\\*.*' /Z" " KELPO tutorial" Escape
# A full destination: a tmpfs of 100 KiB over DST in a mount namespace of its own (root only).
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  batch_case "disk full, ignored" 2 "2 marked, 1 not done, 1 failed (Disk full)" \
    "unshare -m sh -c 'mount -t tmpfs -o size=100k none \"\$0\"/DST && exec \"\$@\"' $(printf %q "$drive")" \
    "COPY 'C:\\SRC\\*.*' 'C:\\DST'" "'Q' to Exit Copy" I "Processing Error" Enter
  # A file that a user without rights cannot delete: the entry fails with its message and box.
  chmod 755 "$E2E_TMP"
  batch_case "delete refused" 2 "kelpo: DEL C:\\SRC\\*.TXT: 1 marked, 1 not done, 1 failed (Error deleting file.)" \
    "setpriv --reuid=nobody --regid=nogroup --clear-groups" "DEL 'C:\\SRC\\*.TXT'" "Processing Error" Enter
  [ -e "$drive/SRC/A.TXT" ] || fail "delete refused: A.TXT is gone"
  nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  # The same user makes nothing in a directory of root's, and changes no file of root's.
  batch_case "md refused" 2 "kelpo: MD C:\\SRC\\NEW: MD failed (Directory not created.)" \
    "$nobody" "MD 'C:\\SRC\\NEW'" "Create it?" y
  [ ! -e "$drive/SRC/NEW" ] || fail "md refused: SRC/NEW was made"
  batch_case "output directory refused" 2 \
    "kelpo: COPYSUB C:\\SRC\\T to C:\\DST: 1 marked, 1 not done, 1 failed (Error opening Output.), 2 directories refused (Could not Create the Output Path C:\\DST\\T.)" \
    "$nobody" "COPYSUB 'C:\\SRC\\T' 'C:\\DST' /A" "Could not Create" Enter "Processing Error" Enter \
    "C:\\DST\\T\\IN." Enter
  batch_case "chmod refused" 2 "kelpo: CHMOD C:\\SRC\\*.TXT: 1 marked, 1 not done, 1 failed (Attributes not changed.)" \
    "$nobody" "CHMOD 'C:\\SRC\\*.TXT' +R"
  batch_case "touch refused" 2 \
    "kelpo: TOUCH C:\\SRC\\*.TXT: TOUCH failed for 1 of 1 (The file's date and time could not be changed.)" \
    "$nobody" "TOUCH 'C:\\SRC\\*.TXT'"
else
  echo "disk full and refused-by-rights cases skipped: they need root"
fi
echo "PASS batch_status"
