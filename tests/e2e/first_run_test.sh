#!/usr/bin/env bash
# A first run from the build directory, nothing installed and nothing set up: the command line's
# F1 shows the shipped KELPO.DOC and F4 the shipped menu of the source tree's share/. A copy of
# the program elsewhere does not look there. The manual page of the tree reads as it stands.
source "$(dirname "$0")/lib.sh"

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
doc_first="$(head -1 "$source_dir/share/KELPO.DOC")"
menu_first="$(grep -m1 '^060menu=d,0,' "$source_dir/share/KELPO.INI" | cut -d, -f4-)"
work="$E2E_TMP/work"
home="$E2E_TMP/home"
mkdir -p "$work" "$home"
printf 'x' >"$work/A.TXT"
bare_env=(env -u INIT -u XDG_CONFIG_HOME HOME="$home" PATH=/usr/bin:/bin KELPO_DRIVES="C=$work")

start_program "$work" "${bare_env[@]}" "$BUILD_DIR/kelpo"
wait_for "KELPO File Management"
send_keys F4
wait_for "$menu_first"
send_keys Escape
wait_gone "$menu_first"
send_keys F7
send_keys F1
wait_for "Command Line Help"
wait_for "$doc_first"
stop_program

# An installed program never looks in a source tree, nor does a copy: only the data directory
# it was built for, which this machine may hold.
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")"
if [ ! -e "$prefix/share/kelpo/KELPO.INI" ]; then
  mkdir -p "$E2E_TMP/bin"
  cp "$BUILD_DIR/kelpo" "$E2E_TMP/bin/kelpo"
  start_program "$work" "${bare_env[@]}" "$E2E_TMP/bin/kelpo"
  wait_for "KELPO File Management"
  send_keys F4
  wait_for "No MENU commands to process"
  stop_program
fi

if command -v man >/dev/null; then
  page="$(MANWIDTH=80 man -l "$source_dir/man/kelpo.1" 2>&1)" || fail "man -l man/kelpo.1: $page"
  grep -qE '^ +F9 ' <<<"$page" || fail "the page's keys lack F9"
fi
echo "PASS first_run"
