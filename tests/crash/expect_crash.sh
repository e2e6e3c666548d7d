#!/usr/bin/env bash
# expect_crash.sh SECONDS PATTERN -- COMMAND...: runs COMMAND, which must crash: it must end
# within SECONDS, with a non-zero status, and (unless PATTERN is empty) print a line that
# matches the extended regular expression PATTERN. A command that hangs is stopped there.
set -uo pipefail
limit=$1
pattern=$2
shift 3

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
start=$(date +%s)
# Twice the limit before it is stopped, so that a slow end is told from a hang. Standard error
# goes through a pipe, read to its end: the runner filters it in a process of its own, which
# may still be writing when the command has ended.
timeout --kill-after=5 $((limit * 2)) "$@" 2>&1 >/dev/null | cat >"$errors"
status=${PIPESTATUS[0]}
took=$(($(date +%s) - start))
cat "$errors" >&2

failed=0
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "expect_crash: the command hung: stopped after ${took}s" >&2
    failed=1
elif [ "$status" -eq 0 ]; then
    echo "expect_crash: the command ended with status 0" >&2
    failed=1
fi
if [ "$took" -gt "$limit" ]; then
    echo "expect_crash: the command took ${took}s, more than ${limit}s" >&2
    failed=1
fi
if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$errors"; then
    echo "expect_crash: no line matches: $pattern" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "expect_crash: ended in ${took}s with status $status"
exit "$failed"
