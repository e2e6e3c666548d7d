#!/usr/bin/env bash
# old_prefix.sh PREFIX EXPECT_CRASH RUNNER EXE: a crash in a prefix made by an earlier build,
# whose registry still names wine's debugger and which lacks the runner's later steps, must
# end as in a new one: the runner brings the prefix up to date on its first run there. The
# prefix is a scratch copy of PREFIX's registry over PREFIX's drive.
set -euo pipefail
from=$(cd "$1" && pwd)
expect_crash=$2
runner=$3
exe=$4

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# Whatever still runs in the scratch prefix was started here.
trap 'WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

mkdir -p "$WINEPREFIX/dosdevices"
cp "$from"/*.reg "$from"/.update-timestamp "$WINEPREFIX/"
ln -s "$from/drive_c" "$WINEPREFIX/drive_c"
ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
ln -s / "$WINEPREFIX/dosdevices/z:"
touch "$WINEPREFIX/.tavrin-ready"
# The debugger a prefix made by wine itself starts.
sed -i 's/^"Debugger"=.*/"Debugger"="winedbg --auto %ld %ld"/' "$WINEPREFIX/system.reg"
grep -q '^"Debugger"="winedbg' "$WINEPREFIX/system.reg"

"$expect_crash" 30 "^wine: Unhandled page fault" -- "$runner" "$exe"
