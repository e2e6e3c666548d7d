#!/usr/bin/env bash
# Builds the fuzz targets natively (clang, libFuzzer, sanitizers) and runs each on a copy of its
# seed corpus; together they take about a minute (FUZZ_SECONDS), shared evenly. Quiet unless one
# finds something; exits non-zero then, keeping the input that broke it under
# build/native/fuzz-findings.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${FUZZ_SECONDS:-60}
# target:seed folder:leak check:allocation stack frames:usual pace. The host heap keeps its
# slabs for the life of the process and chains free blocks inside them, which the leak checker
# takes for leaks; the UVW target, which uses that heap, checks the heap's own counts instead.
# The usual pace is the inputs a second each target makes on its seed corpus here; a run at less
# than half of it is named, since a target that slows down finds less in the same time.
targets=(uvw_read_fuzz:fuzz/corpus:0:8:24000 scene_read_fuzz:fuzz/scene_corpus:1:8:11000
    gltf_read_fuzz:fuzz/gltf_corpus:1:2:14000)
# Short allocation stacks and a smaller quarantine: an input allocates a few KiB, and deeper
# stacks and a 256 MiB quarantine cost a sixth of the pace of the scene target. The glTF target
# allocates for every JSON value, so it records 2 frames, as its own default says.
# A finding is kept and can be run again with the defaults.
sanitizer_options=quarantine_size_mb=16
seconds=$((total / ${#targets[@]}))
[ "$seconds" -gt 0 ] || seconds=1
cmake --preset native >/dev/null
cmake --build --preset native --target uvw_read_fuzz scene_read_fuzz gltf_read_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/native/fuzz-findings
mkdir -p "$findings"

status=0
for entry in "${targets[@]}"; do
    IFS=: read -r target seeds leaks frames usual <<<"$entry"
    mkdir -p "$work/$target"
    cp "$seeds"/* "$work/$target/"
    if ASAN_OPTIONS=detect_leaks=$leaks:malloc_context_size=$frames:$sanitizer_options "build/native/fuzz/$target" \
        -detect_leaks="$leaks" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
        runs=${runs:-0}
        rate=$((runs / seconds))
        echo "$target: number_of_executed_units: $runs in ${seconds}s, $rate a second"
        echo "$target: no finding in ${seconds}s"
        if [ $((rate * 2)) -lt "$usual" ]; then
            echo "fuzz/run.sh: $target ran $rate inputs a second, far below its usual $usual" >&2
        fi
    else
        tail -n 40 "$work/$target.log" >&2
        echo "$target: finding kept in $findings" >&2
        status=1
    fi
done
exit $status
