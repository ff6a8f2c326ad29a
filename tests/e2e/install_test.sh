#!/usr/bin/env bash
# The install rules: a staged `cmake --install` holds both programs, KELPO.INI, KELPO.DOC and the
# manual pages, and the installed program shows the installed manual as its tutorial.
source "$(dirname "$0")/lib.sh"

stage="$E2E_TMP/stage"
cmake --install "$BUILD_DIR" --prefix "$stage" >/dev/null || fail "cmake --install failed"
for f in bin/kelpo bin/pkelpo share/kelpo/KELPO.INI share/kelpo/KELPO.DOC \
         share/man/man1/kelpo.1 share/man/man1/pkelpo.1; do
  [ -s "$stage/$f" ] || fail "not installed: $f"
done
[ -x "$stage/bin/kelpo" ] || fail "bin/kelpo is not executable"
# The page names the data directory the program was built to look in, not a placeholder.
if grep -q '@[A-Z_]*@' "$stage/share/man/man1/kelpo.1"; then fail "kelpo.1 keeps a placeholder"; fi

# INIT points at the installed data directory, as the shell of a user who set it would.
work="$E2E_TMP/work"
mkdir -p "$work"
start_program "$work" env INIT="$stage/share/kelpo" KELPO_DRIVES="C=$work" "$stage/bin/kelpo" /Z
wait_for " KELPO tutorial"
wait_for "THE KELPO MANUAL"
send_keys Escape
status="$(wait_exit)"
[ "$status" = "1" ] || fail "exit status $status"
echo "PASS install"
