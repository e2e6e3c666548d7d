#!/usr/bin/env bash
# A kept .glb's channel is found while the document's own bytes are written: on a disk that is
# full, or that has room for those bytes but not for the channel after them, the export fails,
# says why, and leaves the file that was there as it was, with nothing of its own beside it;
# with room again the same job writes it. The disk is a small tmpfs, which needs root: where
# one cannot be mounted the test is skipped (exit 77).
# Usage: full_disk_kept.sh WINE_RUNNER HOST_EXE
set -uo pipefail
runner=$1 host=$2

fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d)
disk=$(mktemp -d)
if ! mount -t tmpfs -o size=16m tmpfs "$disk" 2>/dev/null; then
    echo "no small file system can be mounted here: skipped"
    rmdir "$disk"
    rm -rf "$work"
    exit 77
fi
trap 'umount -l "$disk"; rmdir "$disk"; rm -rf "$work"' EXIT

# A grid of 300 by 300 quads, large enough for its channel to be found on threads.
awk 'BEGIN {
    n = 300
    for (y = 0; y <= n; ++y) for (x = 0; x <= n; ++x) printf "v %d %d 0\n", x, y
    for (y = 0; y <= n; ++y) for (x = 0; x <= n; ++x) printf "vt %.6f %.6f\n", x / n, y / n
    for (y = 0; y < n; ++y) for (x = 0; x < n; ++x) {
        a = y * (n + 1) + x + 1; b = a + 1; c = b + n + 1; d = a + n + 1
        printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d
    }
}' >"$work/grid.obj"
"$runner" "$host" map --model "$work/grid.obj" --from-uv --size 1 1 1 --out "$work/grid.glb" \
    >/dev/null 2>&1 || fail "the grid could not be made"
model_size=$(stat -c %s "$work/grid.glb")

old='the file that was there'
map() {
    "$runner" "$host" map --model "$work/grid.glb" --from-uv --channel 2 --size 1 1 1 \
        --out "$disk/out.glb" 2>"$work/err"
}

# Free bytes left on the disk: none, then room for the model's own bytes alone.
for free in 0 $((model_size + 64 * 1024)); do
    echo "$old" >"$disk/out.glb"
    rm -f "$disk/filler"
    avail=$(($(stat -f -c '%a * %S' "$disk")))
    dd if=/dev/zero of="$disk/filler" bs=4k count=$(((avail - free) / 4096)) 2>/dev/null
    map
    status=$?
    cat "$work/err"
    [ "$status" -eq 1 ] || fail "the job with $free bytes free exited $status"
    grep -q "out.glb: cannot be written: the disk is full" "$work/err" ||
        fail "no word of the full disk with $free bytes free"
    [ "$(cat "$disk/out.glb")" = "$old" ] || fail "the old file was changed"
    [ "$(ls "$disk")" = "$(printf 'filler\nout.glb')" ] || fail "left beside it: $(ls "$disk")"
done

rm "$disk/filler"
map || fail "with room again the job failed: $(cat "$work/err")"
[ "$(head -c 4 "$disk/out.glb")" = glTF ] || fail "the new file is not there"
[ "$(stat -c %s "$disk/out.glb")" -gt "$model_size" ] || fail "the new file has no channel added"
echo "passed"
