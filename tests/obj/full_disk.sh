#!/usr/bin/env bash
# On a full disk an export fails, says why, and leaves the file that was there as it was, with
# nothing of its own beside it; with room again the same job writes it. The disk is a small
# tmpfs, which needs root: where one cannot be mounted the test is skipped (exit 77).
# Usage: full_disk.sh WINE_RUNNER HOST_EXE MODEL_OBJ
set -uo pipefail
runner=$1 host=$2 model=$3

disk=$(mktemp -d)
if ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null; then
    echo "no small file system can be mounted here: skipped"
    rmdir "$disk"
    exit 77
fi
trap 'umount -l "$disk"; rmdir "$disk"' EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

old='# the file that was there'
echo "$old" >"$disk/out.obj"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null

"$runner" "$host" map --model "$model" --from-uv --size 1 1 1 --out "$disk/out.obj" 2>"$disk.err"
status=$?
cat "$disk.err"
[ "$status" -eq 1 ] || fail "the job on a full disk exited $status"
grep -q "out.obj: cannot be written: the disk is full" "$disk.err" || fail "no word of the full disk"
[ "$(cat "$disk/out.obj")" = "$old" ] || fail "the old file was changed"
[ "$(ls "$disk")" = "$(printf 'filler\nout.obj')" ] || fail "left beside it: $(ls "$disk")"

rm "$disk/filler"
"$runner" "$host" map --model "$model" --from-uv --size 1 1 1 --out "$disk/out.obj" 2>"$disk.err" ||
    fail "with room again the job failed: $(cat "$disk.err")"
head -1 "$disk/out.obj" | grep -q "written by the Tavrin host" || fail "the new file is not there"
rm -f "$disk.err"
echo "passed"
