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

source "$(dirname "$0")/../support/scratch_prefix.sh"
# The debugger a prefix made by wine itself starts.
sed -i 's/^"Debugger"=.*/"Debugger"="winedbg --auto %ld %ld"/' "$WINEPREFIX/system.reg"
grep -q '^"Debugger"="winedbg' "$WINEPREFIX/system.reg"

"$expect_crash" 30 "^wine: Unhandled page fault" -- "$runner" "$exe"
