#!/usr/bin/env bash
# An OBJ file read from a pipe gives what the same file gives from the disk.
# Usage: pipe_input.sh WINE_RUNNER HOST_EXE MODEL_OBJ
set -uo pipefail
runner=$1 host=$2 model=$3

work=$(mktemp -d)
writer=
# A writer left waiting for a reader that never came is ended with the test.
trap '[ -n "$writer" ] && kill "$writer" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

mkfifo "$work/pipe.obj"
printf 'import %s from_file\nexport from_file %s --channel 1\nimport %s from_pipe\nexport from_pipe %s --channel 1\n' \
    "$model" "$work/from_file.obj" "$work/pipe.obj" "$work/from_pipe.obj" >"$work/read.tvs"
cat "$model" >"$work/pipe.obj" &
writer=$!
"$runner" "$host" run "$work/read.tvs" || fail "the script failed"
wait "$writer"
writer=
cmp -s "$work/from_file.obj" "$work/from_pipe.obj" || fail "the pipe gave another model"
echo "passed"
