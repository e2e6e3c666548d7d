#!/usr/bin/env bash
# On a full disk a scene save fails, says so, and leaves the file that was there as it was, with
# nothing of its own beside it; with room again the same save writes it. The disk is a small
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
work=$(mktemp -d)
trap 'umount -l "$disk"; rmdir "$disk"; rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

old='# the scene that was there'
echo "$old" >"$disk/s.tvscene"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
printf 'import "%s" model\nsave-scene "%s/s.tvscene"\n' "$model" "$disk" >"$work/save.tvs"

"$runner" "$host" run "$work/save.tvs" >"$work/out" 2>&1
status=$?
cat "$work/out"
[ "$status" -eq 1 ] || fail "the save on a full disk exited $status"
grep -q "s.tvscene: not saved: cannot be written: the disk is full" "$work/out" ||
    fail "no word of the full disk"
grep -qi "already exists" "$work/out" && fail "a full disk is told as a file that exists"
[ "$(cat "$disk/s.tvscene")" = "$old" ] || fail "the old file was changed"
[ "$(ls "$disk")" = "$(printf 'filler\ns.tvscene')" ] || fail "left beside it: $(ls "$disk")"

rm "$disk/filler"
"$runner" "$host" run "$work/save.tvs" >"$work/out" 2>&1 || fail "with room again the save failed: $(cat "$work/out")"
grep -q "saved .*s.tvscene: 1 nodes, 2 objects" "$work/out" || fail "no word of the save: $(cat "$work/out")"
grep -aq TVSCENE "$disk/s.tvscene" || fail "the new file is not there"
[ "$(ls "$disk")" = "s.tvscene" ] || fail "left beside it: $(ls "$disk")"
echo "passed"
