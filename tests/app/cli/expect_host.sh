#!/usr/bin/env bash
# Runs host.exe as a user would, in the current folder, and checks what came of it:
#   expect_host.sh HOST STATUS PATTERN [checks...] -- ARGS...
# STATUS is the exit status the run must end with and PATTERN an extended regular expression
# that a line of what it printed (standard output and error together) must match. Checks:
#   --match PATTERN    a line must match PATTERN too
#   --not PATTERN      no line may match PATTERN
#   --unchanged FILE   FILE is the same, byte for byte, after the run
#   --absent FILE      FILE does not exist after the run
#   --feed FILE FIFO   FIFO is made afresh and FILE written into it while the host runs
# In ARGS, @NAME<n>@ stands for a file name in the current folder whose full Windows path
# (Z: and the folder under wine) is exactly n characters long, ending in NAME.
set -uo pipefail

host=$1 status=$2 pattern=$3
shift 3
runner=$(dirname "$0")/../../../cmake/wine-run.sh
matches=("$pattern") nots=() unchanged=() absent=() feed=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
        --match) matches+=("$2"); shift 2 ;;
        --not) nots+=("$2"); shift 2 ;;
        --unchanged) unchanged+=("$2"); shift 2 ;;
        --absent) absent+=("$2"); shift 2 ;;
        --feed) feed=("$2" "$3"); shift 3 ;;
        *) echo "expect_host.sh: unknown check $1" >&2; exit 2 ;;
    esac
done
shift

# The folder as wine names it: its unix path on drive Z:, with backslashes.
windows_dir="Z:${PWD//\//\\}"
args=()
for a in "$@"; do
    if [[ $a =~ ^@(.*)\<([0-9]+)\>@$ ]]; then
        name=${BASH_REMATCH[1]} length=${BASH_REMATCH[2]}
        pad=$((length - ${#windows_dir} - 1 - ${#name}))
        a=$(printf '%*s' "$pad" '' | tr ' ' x)$name
    fi
    args+=("$a")
done

sums=()
for f in "${unchanged[@]}"; do sums+=("$(cksum < "$f")"); done
if [ ${#feed[@]} -gt 0 ]; then
    rm -f "${feed[1]}"
    mkfifo "${feed[1]}"
    cat "${feed[0]}" > "${feed[1]}" &
    feeder=$!
fi

# A run that hangs fails here rather than holding the suite.
output=$(timeout -k 10 120 "$runner" "$host" "${args[@]}" 2>&1)
got=$?
printf '%s\n' "$output"
if [ ${#feed[@]} -gt 0 ]; then
    kill "$feeder" 2>/dev/null
    wait "$feeder" 2>/dev/null
    rm -f "${feed[1]}"
fi

failed=0
fail() { echo "expect_host.sh: $*" >&2; failed=1; }
[ "$got" = "$status" ] || fail "exit status $got, expected $status"
for p in "${matches[@]}"; do grep -aqE -- "$p" <<<"$output" || fail "no line matches: $p"; done
for p in "${nots[@]}"; do grep -aqE -- "$p" <<<"$output" && fail "the output matches: $p"; done
for i in "${!unchanged[@]}"; do
    [ "$(cksum < "${unchanged[$i]}")" = "${sums[$i]}" ] || fail "${unchanged[$i]} was changed"
done
for f in "${absent[@]}"; do [ ! -e "$f" ] || fail "$f was written"; done
exit $failed
