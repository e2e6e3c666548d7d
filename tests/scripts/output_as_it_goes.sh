#!/usr/bin/env bash
# Runs a host script whose last step keeps a window open for a while, and checks that the lines
# of the steps before it can be read while it is still open, as they can after a crash:
#   output_as_it_goes.sh HOST SCRIPT OUTPUT
set -uo pipefail
host=$1 script=$2 output=$3
runner=$(dirname "$0")/../../cmake/wine-run.sh
rm -f "$output"
"$runner" "$host" run "$script" > "$output" 2>&1 &
run=$!
seen=no
for _ in $(seq 1 1200); do
    if grep -q '^before the window' "$output"; then
        kill -0 "$run" 2>/dev/null && seen=yes
        break
    fi
    kill -0 "$run" 2>/dev/null || break
    sleep 0.05
done
wait "$run"
cat "$output"
[ "$seen" = yes ] || { echo "output_as_it_goes.sh: nothing was out before the run ended" >&2; exit 1; }
grep -q 'line 8: a window was still open after its answer' "$output" ||
    { echo "output_as_it_goes.sh: the last step did not keep its window open" >&2; exit 1; }
exit 0
