#!/usr/bin/env bash
# Builds the fuzz targets natively (clang, libFuzzer, sanitizers) and runs each on a copy of its
# seed corpus; together they take about a minute (FUZZ_SECONDS), shared evenly. Quiet unless one
# finds something; exits non-zero then, keeping the input that broke it under
# build/native/fuzz-findings.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${FUZZ_SECONDS:-60}
# target:seed folder:leak check. The host heap keeps its slabs for the life of the process and
# chains free blocks inside them, which the leak checker takes for leaks; the UVW target, which
# uses that heap, checks the heap's own counts instead.
targets=(uvw_read_fuzz:fuzz/corpus:0 scene_read_fuzz:fuzz/scene_corpus:1 gltf_read_fuzz:fuzz/gltf_corpus:1)
seconds=$((total / ${#targets[@]}))
cmake --preset native >/dev/null
cmake --build --preset native --target uvw_read_fuzz scene_read_fuzz gltf_read_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/native/fuzz-findings
mkdir -p "$findings"

status=0
for entry in "${targets[@]}"; do
    IFS=: read -r target seeds leaks <<<"$entry"
    mkdir -p "$work/$target"
    cp "$seeds"/* "$work/$target/"
    if ASAN_OPTIONS=detect_leaks=$leaks "build/native/fuzz/$target" -detect_leaks="$leaks" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$work/$target.log" |
            sed "s/^stat::/$target: /" || true
        echo "$target: no finding in ${seconds}s"
    else
        tail -n 40 "$work/$target.log" >&2
        echo "$target: finding kept in $findings" >&2
        status=1
    fi
done
exit $status
