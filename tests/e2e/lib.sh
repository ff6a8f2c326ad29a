# Helpers for end-to-end tests: the real program in a tmux pane of 80 x 25.
# Each test sources this file with the build directory as $1.
set -euo pipefail
export LC_ALL=C.UTF-8

BUILD_DIR="$(cd "${1:?build directory}" && pwd)"
E2E_TMP="$(mktemp -d /tmp/kelpo-e2e.XXXXXX)"
E2E_RUN=0
E2E_SOCKET="kelpo-e2e-$$-$E2E_RUN"
E2E_SESSION="kelpo"

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if tmux -L "$E2E_SOCKET" has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "--- screen:" >&2
    tmux -L "$E2E_SOCKET" capture-pane -p -t "$E2E_SESSION" >&2 || true
  fi
  exit 1
}

# start_program DIR COMMAND...: runs the command in DIR inside tmux; its exit status goes to
# $E2E_TMP/status when it ends.
start_program() {
  local dir="$1"; shift
  local cmd
  printf -v cmd '%q ' "$@"
  # A server of its own for each program: a new session on the socket of a server that is
  # still going away after kill-server would meet a server that exits under it.
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  E2E_RUN=$((E2E_RUN + 1))
  E2E_SOCKET="kelpo-e2e-$$-$E2E_RUN"
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "cd $(printf %q "$dir") && env TERM=tmux-256color LANG=C.UTF-8 $cmd; echo \$? > $E2E_TMP/status; sleep 30"
  tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
}

screen_text() { tmux -L "$E2E_SOCKET" capture-pane -p -t "$E2E_SESSION"; }
screen_escapes() { tmux -L "$E2E_SOCKET" capture-pane -p -e -t "$E2E_SESSION"; }
send_keys() { tmux -L "$E2E_SOCKET" send-keys -t "$E2E_SESSION" "$@"; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen never showed: $text"
}

# wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
wait_gone() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if ! screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen still shows: $text"
}

# wait_exit [SECONDS]: until the program has ended; prints its exit status.
wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_TMP/status" ]; then cat "$E2E_TMP/status"; return 0; fi
    sleep 0.05
  done
  fail "program did not end"
}

# row N: one row of the screen (1-based).
row() { screen_text | sed -n "${1}p"; }

# cursor: "column,row" of the terminal cursor (1-based), as the program left it.
cursor() {
  tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" '#{e|+:#{cursor_x},1},#{e|+:#{cursor_y},1}'
}

# cursor_row: the screen row of the pane cursor marker (rows 8-18).
cursor_row() { screen_text | sed -n 8,18p | grep -n '^►' | head -1 | cut -d: -f1 | awk '{print $1 + 7}'; }
# entry_name ROW: the name column of a pane row in the Long display.
entry_name() { row "$1" | sed 's/^.//' | cut -c4-15 | tr -d ' '; }

# wait_row N REGEX [SECONDS]: until row N matches the extended regular expression.
wait_row() {
  local n="$1" re="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if row "$n" | grep -qE -- "$re"; then return 0; fi
    sleep 0.05
  done
  fail "row $n never matched: $re"
}

# wait_cursor COL,ROW [SECONDS]: until the terminal cursor stands there.
wait_cursor() {
  local want="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ "$(cursor)" = "$want" ]; then return 0; fi
    sleep 0.05
  done
  fail "cursor at $(cursor), expected $want"
}

# panes_to_src_dst: from the start, with both panes on a root that holds DST and SRC, pane 2
# goes into DST and pane 1 into SRC (pane 1 active again, in pane mode).
panes_to_src_dst() {
  send_keys F6
  wait_row 6 "►Path 2"
  row 8 | grep -qF "DST" || fail "DST is not the first entry"
  send_keys Enter
  wait_for "Path 2 = C:\\DST"
  send_keys F6
  wait_row 5 "►Path 1"
  send_keys Down
  wait_row 9 "^►"
  send_keys Enter
  wait_for "Path 1 = C:\\SRC"
}

# mark_first_file LETTER: from the start, panes into SRC and DST (panes_to_src_dst), the cursor
# on SRC's first file and LETTER typed as its mark (c: "Copies      1").
mark_first_file() {
  panes_to_src_dst
  send_keys Down
  wait_row 9 "^►"
  send_keys "$1"
}

# start_reporting DIR COMMAND...: as start_program, and once the command has ended
# $E2E_TMP/ended tells how ("signal N" or "status N", as the kernel reported it, so an exit by a
# signal is told from an exit status) and $E2E_TMP/tty how the shell found the terminal ("cooked",
# or "raw" when it was left in the program's modes). No core file is written.
start_reporting() {
  local dir="$1"; shift
  rm -f "$E2E_TMP/ended" "$E2E_TMP/tty"
  cat >"$E2E_TMP/report.sh" <<'SH'
out="$1"; shift
ulimit -c 0
perl -e 'my $file = shift; system { $ARGV[0] } @ARGV; my $s = $?;
         open(my $f, ">", $file) or die; print $f (($s & 127) ? "signal " . ($s & 127) : "status " . ($s >> 8));' \
  "$out/ended.part" "$@"
if stty -a | grep -qE '(^| )icanon( |;|$)' && stty -a | grep -qE '(^| )echo( |;|$)'; then
  echo cooked >"$out/tty"
else
  echo raw >"$out/tty"
fi
mv "$out/ended.part" "$out/ended"
SH
  start_program "$dir" bash "$E2E_TMP/report.sh" "$E2E_TMP" "$@"
}

# wait_ended [SECONDS]: until a command started by start_reporting has ended; prints how.
wait_ended() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_TMP/ended" ]; then cat "$E2E_TMP/ended"; return 0; fi
    sleep 0.05
  done
  fail "program did not end"
}

# program_pid NAME: the process id of the program NAME that runs in the pane.
program_pid() {
  local name="$1" pids next p depth
  pids="$(tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  for ((depth = 0; depth < 6; depth++)); do
    next=""
    for p in $pids; do
      if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$name" ]; then echo "$p"; return 0; fi
      next="$next $(pgrep -P "$p" || true)"
    done
    pids="$next"
  done
  return 1
}

# stop_program: ends the tmux server, so that another program can be started.
stop_program() { tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true; }
