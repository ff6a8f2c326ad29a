# A start with /S on the default drive map (C: the whole host) serves nothing: it ends at once
# with status 1 and says why.
source "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/dir"
start_program "$E2E_TMP/dir" env -u KELPO_DRIVES "$BUILD_DIR/kelpo" /S=BAR /P=PW
status=$(wait_exit)
[ "$status" = 1 ] || fail "status $status, expected 1"
wait_for "serves only mapped drives"
echo "PASS: no server on the default drive map"
