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

# wait_report NAME WHAT [SECONDS]: until the report file NAME is written; prints it, or fails
# with "program did not WHAT".
wait_report() {
  local name="$1" what="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_TMP/$name" ]; then cat "$E2E_TMP/$name"; return 0; fi
    sleep 0.05
  done
  fail "program did not $what"
}

# wait_ended [SECONDS]: until a command started by start_reporting has ended; prints how.
wait_ended() { wait_report ended end "${1:-10}"; }

# start_job DIR COMMAND...: as start_program, with the command run as a job of a small
# job-control shell, in a process group of its own in the terminal's foreground (in a bare tmux
# pane the kernel drops a stop, since no shell could continue it). When the job stops, the shell
# takes the terminal and $E2E_TMP/stopped tells how the job left it ("stopped SIGNAL cooked", or
# "raw" when in the program's modes); continue_job gives it the terminal back and continues it,
# as fg does. $E2E_TMP/ended tells how it ended, as with start_reporting.
start_job() {
  local dir="$1"; shift
  rm -f "$E2E_TMP/ended" "$E2E_TMP/stopped" "$E2E_TMP/continue"
  cat >"$E2E_TMP/job.pl" <<'PL'
use strict;
use POSIX qw(:sys_wait_h :termios_h setpgid tcsetpgrp getpgrp);
my $out = shift;
sub put { my ($name, $text) = @_; open(my $f, ">", "$out/$name.part") or die; print $f $text; close $f;
          rename "$out/$name.part", "$out/$name"; }
$SIG{TTOU} = 'IGNORE';  # this shell sets the terminal's group from the background
my $pid = fork // die;
if ($pid == 0) {
  setpgid(0, 0);
  tcsetpgrp(0, $$);
  $SIG{TTOU} = 'DEFAULT';
  exec { $ARGV[0] } @ARGV or POSIX::_exit(127);
}
setpgid($pid, $pid);
tcsetpgrp(0, $pid);
while (waitpid($pid, WUNTRACED) == $pid) {
  my $s = ${^CHILD_ERROR_NATIVE};  # $? says nothing of a stop
  if (WIFSTOPPED($s)) {
    tcsetpgrp(0, getpgrp());
    my $t = POSIX::Termios->new;
    $t->getattr(0);
    my $cooked = ($t->getlflag & ICANON) && ($t->getlflag & ECHO);
    put("stopped", "stopped " . WSTOPSIG($s) . ($cooked ? " cooked" : " raw"));
    select(undef, undef, undef, 0.05) until -e "$out/continue";
    unlink "$out/continue", "$out/stopped";
    tcsetpgrp(0, $pid);
    kill 'CONT', -$pid;
    next;
  }
  put("ended", WIFSIGNALED($s) ? "signal " . WTERMSIG($s) : "status " . WEXITSTATUS($s));
  last;
}
PL
  start_program "$dir" perl "$E2E_TMP/job.pl" "$E2E_TMP" "$@"
}

# wait_stopped [SECONDS]: until a job started by start_job has stopped; prints how it left the
# terminal.
wait_stopped() { wait_report stopped stop "${1:-10}"; }

continue_job() { touch "$E2E_TMP/continue"; }

# pane_flags: the modes the program has set in the pane: mouse reporting (any, SGR), the
# alternate screen, keypad mode (cursor keys, keypad), the cursor shown; "00 0 00 1" is a terminal
# as a shell has it.
pane_flags() {
  tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" \
    '#{mouse_any_flag}#{mouse_sgr_flag} #{alternate_on} #{keypad_cursor_flag}#{keypad_flag} #{cursor_flag}'
}
# wait_pane_flags FLAGS [SECONDS]
wait_pane_flags() {
  local want="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(pane_flags)" = "$want" ] && return 0
    sleep 0.05
  done
  fail "pane flags $(pane_flags), expected $want"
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
