#!/usr/bin/env bash
# Runs a host script read from a pipe that never ends, in a scratch folder of its own:
#   endless_input.sh HOST FOLDER
# The run must be refused by its size, quickly, with nothing run.
set -uo pipefail
host=$1 folder=$2
runner=$(dirname "$0")/../../cmake/wine-run.sh
mkdir -p "$folder"
pipe=$folder/endless.tvs
rm -f "$pipe"
mkfifo "$pipe"
yes 'echo again' > "$pipe" 2>/dev/null &
feeder=$!
output=$(timeout -k 10 60 "$runner" "$host" run "$pipe" 2>&1)
status=$?
kill "$feeder" 2>/dev/null
wait "$feeder" 2>/dev/null
rm -f "$pipe"
printf '%s\n' "$output"
[ "$status" = 2 ] || { echo "endless_input.sh: exit status $status, expected 2" >&2; exit 1; }
grep -q '> echo again' <<<"$output" && { echo "endless_input.sh: a step ran" >&2; exit 1; }
grep -qE 'endless.tvs: is longer than a script can be: at most 4 MB \(4194304 bytes\)' <<<"$output" ||
    { echo "endless_input.sh: not refused by its size" >&2; exit 1; }
exit 0
