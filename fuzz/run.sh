#!/usr/bin/env bash
# Builds the UVW reader fuzzer natively (clang, libFuzzer, sanitizers) and runs it for about a
# minute on a copy of the seed corpus. Quiet unless it finds something; exits non-zero then,
# keeping the input that broke it under build/native/fuzz-findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${UVW_FUZZ_SECONDS:-60}
cmake --preset native >/dev/null
cmake --build --preset native --target uvw_read_fuzz >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/native/fuzz-findings
mkdir -p "$work/corpus" "$findings"
cp fuzz/corpus/* "$work/corpus/"

# The host heap keeps its slabs for the life of the process and chains free blocks inside
# them, which the leak checker takes for leaks; the target checks the heap's own live counts.
if ASAN_OPTIONS=detect_leaks=0 build/native/fuzz/uvw_read_fuzz -detect_leaks=0 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work/corpus" >"$work/log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$work/log" | sed 's/^stat::/uvw_read_fuzz: /' || true
    echo "uvw_read_fuzz: no finding in ${seconds}s"
else
    tail -n 40 "$work/log" >&2
    echo "uvw_read_fuzz: finding kept in $findings" >&2
    exit 1
fi
