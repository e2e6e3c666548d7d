#!/usr/bin/env bash
# Runs a host script in the current folder and compares what it printed with an expected file:
#   expect_output.sh [--stderr] [--status N] HOST SCRIPT EXPECTED SOURCE_DIR BUILD_DIR
# Standard output is compared; with --stderr, standard error follows it under a line of its
# own (the two are captured apart: wine passes standard error through a filter of its own, so
# their lines do not keep one order). Line ends are made LF and the build and source folders,
# which differ from one machine to the next, become <build> and <source>. The run must end with
# exit status N (0 unless given).
# With TAVRIN_UPDATE_EXPECTED=1 the output is written to EXPECTED instead, for review.
set -uo pipefail
with_stderr=no status_wanted=0
while [ $# -gt 0 ]; do
    case $1 in
        --stderr) with_stderr=yes; shift ;;
        --status) status_wanted=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# = 5 ] || { echo "usage: expect_output.sh [--stderr] [--status N] HOST SCRIPT EXPECTED SOURCE_DIR BUILD_DIR" >&2; exit 2; }
host=$1 script=$2 expected=$3 source_dir=$4 build_dir=$5
runner=$(dirname "$0")/../../cmake/wine-run.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$runner" "$host" run "$script" > "$scratch/stdout" 2> "$scratch/stderr"
status=$?

# The build folder lies inside the source folder here, so it is replaced first. The paths are
# escaped to be matched as they are; sed keeps a last line that has no line end as it is.
literal() { printf '%s' "$1" | sed 's/[][\\|.*^$]/\\&/g'; }
build_pattern=$(literal "$build_dir") source_pattern=$(literal "$source_dir")
normalise() {
    LC_ALL=C sed -e 's/\r$//' -e "s|$build_pattern|<build>|g" -e "s|$source_pattern|<source>|g"
}

{
    normalise < "$scratch/stdout"
    if [ "$with_stderr" = yes ]; then
        echo "--- standard error ---"
        normalise < "$scratch/stderr"
    fi
} > "$scratch/got"

if [ "${TAVRIN_UPDATE_EXPECTED:-}" = 1 ]; then
    cp "$scratch/got" "$expected"
    echo "expect_output.sh: wrote $expected (exit status $status)"
    exit 0
fi

failed=0
if [ ! -f "$expected" ]; then
    echo "expect_output.sh: no expected output $expected: write it with TAVRIN_UPDATE_EXPECTED=1 and read it" >&2
    failed=1
elif ! diff -u --label "expected: $expected" --label "got: $script" "$expected" "$scratch/got"; then
    echo "expect_output.sh: the output of $script differs from $expected" >&2
    failed=1
fi
if [ "$status" != "$status_wanted" ]; then
    echo "expect_output.sh: $script ended with exit status $status, expected $status_wanted" >&2
    failed=1
fi
if [ "$with_stderr" = no ] && [ -s "$scratch/stderr" ]; then
    # Not compared, but shown: a failure is easier to read with it.
    echo "--- standard error (not compared) ---" >&2
    cat "$scratch/stderr" >&2
fi
exit "$failed"
