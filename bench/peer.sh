#!/usr/bin/env bash
# The user's job timed in our host and in Blender run headless, on the same generated grids of
# quads with texture coordinates:
#   ours:    host.exe map --model M.obj --from-uv --size 1 1 1 --out O.obj   (under wine)
#   Blender: import M.obj, duplicate it, a Data Transfer modifier on the original taking the
#            face-corner UVs from the copy by topology, evaluate, export O.obj with UVs.
# Each time is the wall clock of the whole process, the best of --runs; the ratio is ours over
# Blender's. Installs nothing: exits with status 2 and says what it needs when Blender or the
# host build is missing.
#
#   bench/peer.sh [--sizes 10000,100000,1000000] [--runs N] [--build DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sizes=10000,100000,1000000
runs=1
build=$root/build/windows

usage() {
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
}

while [ $# -gt 0 ]; do
    case $1 in
    --sizes)
        [ $# -ge 2 ] || { echo "peer.sh: --sizes needs a list such as 10000,100000" >&2; exit 2; }
        sizes=$2
        shift 2
        ;;
    --runs)
        [ $# -ge 2 ] || { echo "peer.sh: --runs needs a count" >&2; exit 2; }
        runs=$2
        shift 2
        ;;
    --build)
        [ $# -ge 2 ] || { echo "peer.sh: --build needs a folder" >&2; exit 2; }
        build=$2
        shift 2
        ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "peer.sh: unknown argument $1 (see --help)" >&2
        exit 2
        ;;
    esac
done

[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "peer.sh: --runs $runs is not a count of 1 or more" >&2; exit 2; }
IFS=, read -r -a size_list <<<"$sizes"
[ ${#size_list[@]} -gt 0 ] || { echo "peer.sh: --sizes is empty" >&2; exit 2; }
for n in "${size_list[@]}"; do
    if ! [[ $n =~ ^[1-9][0-9]{0,7}$ ]] || [ "$n" -gt 50000000 ]; then
        echo "peer.sh: --sizes: $n is not a count of quads (1 to 50000000)" >&2
        exit 2
    fi
done

# What is missing, said all at once.
blender=${BLENDER:-$(command -v blender || true)}
host=$build/bin/host.exe
needs=()
if [ -z "$blender" ] || [ ! -x "$blender" ]; then
    needs+=("Blender 3.x or newer on PATH or in \$BLENDER${BLENDER:+ (\$BLENDER is $BLENDER, which is no program)}")
fi
if [ ! -f "$host" ]; then
    needs+=("$host: run ./build.sh once (or cmake --build --preset windows --target host)")
fi
if [ ${#needs[@]} -gt 0 ]; then
    echo "peer.sh needs:" >&2
    for n in "${needs[@]}"; do echo "  - $n" >&2; done
    exit 2
fi
blender_version=$("$blender" --version 2>/dev/null | sed -n 's/^Blender \([0-9][0-9]*\)\.\([0-9]*\).*/\1 \2/p' | head -n 1)
if [ -z "$blender_version" ]; then
    echo "peer.sh needs Blender 3.x or newer: $blender --version names no Blender release" >&2
    exit 2
fi
read -r major minor <<<"$blender_version"
if [ "$major" -lt 3 ]; then
    echo "peer.sh needs Blender 3.x or newer: $blender is $major.$minor" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin_peer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A grid of n quads, as square as n allows, one texture coordinate per vertex, six decimals.
generate() {
    awk -v n="$1" 'BEGIN {
        cols = int(sqrt(n)); while (n % cols) cols--; rows = n / cols; row = cols + 1
        print "# a grid of " n " quads"
        for (y = 0; y <= rows; y++) for (x = 0; x <= cols; x++)
            printf "v %.6f %.6f %.6f\n", x * 3.7 / cols - 1.3, y * 2.1 / rows + 0.4,
                   ((x * 7 + y * 3) % 101) * 0.0025 - 0.125
        for (y = 0; y <= rows; y++) for (x = 0; x <= cols; x++)
            printf "vt %.6f %.6f\n", x / cols, y / rows
        for (y = 0; y < rows; y++) for (x = 0; x < cols; x++) {
            a = y * row + x + 1; b = a + 1; c = a + row + 1; d = a + row
            printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d
        }
    }' >"$2"
}

# The Blender side: the new OBJ operators where they are, else the older add-on's.
cat >"$work/peer_job.py" <<'PY'
import sys
import time

import bpy

model, out = sys.argv[sys.argv.index("--") + 1:][:2]
started = time.perf_counter()


def operator(module, name):
    sub = getattr(bpy.ops, module)
    return getattr(sub, name) if name in dir(sub) else None


bpy.ops.wm.read_factory_settings(use_empty=True)
before = set(bpy.data.objects)
if operator("wm", "obj_import"):
    bpy.ops.wm.obj_import(filepath=model)
else:
    bpy.ops.import_scene.obj(filepath=model, split_mode="OFF")
imported = [o for o in bpy.data.objects if o not in before and o.type == "MESH"]
if len(imported) != 1:
    sys.exit("expected one mesh from %s, got %d" % (model, len(imported)))
original = imported[0]

# The copy the UVs come from: a full duplicate, mesh data included.
copy = original.copy()
copy.data = original.data.copy()
bpy.context.scene.collection.objects.link(copy)

transfer = original.modifiers.new("UVs from the copy", "DATA_TRANSFER")
transfer.object = copy
transfer.use_loop_data = True
transfer.data_types_loops = {"UV"}
transfer.loop_mapping = "TOPOLOGY"

depsgraph = bpy.context.evaluated_depsgraph_get()
depsgraph.update()
evaluated = original.evaluated_get(depsgraph)
mesh = evaluated.to_mesh()
faces = len(mesh.polygons)
has_uvs = len(mesh.uv_layers) > 0
evaluated.to_mesh_clear()
if not has_uvs:
    sys.exit("the evaluated mesh has no UV layer")

for o in bpy.context.view_layer.objects:
    o.select_set(o == original)
bpy.context.view_layer.objects.active = original
if operator("wm", "obj_export"):
    bpy.ops.wm.obj_export(filepath=out, export_selected_objects=True, apply_modifiers=True,
                          export_uv=True, export_normals=False, export_materials=False)
else:
    bpy.ops.export_scene.obj(filepath=out, use_selection=True, use_mesh_modifiers=True,
                             use_uvs=True, use_normals=False, use_materials=False)
print("peer job: %d faces in %.3f s" % (faces, time.perf_counter() - started))
PY

now_ns() { date +%s%N; }

# The best wall time of --runs runs of a command, in milliseconds; the command's output goes
# to $work/log, and a failed run stops the script.
best_ms() {
    local best='' start end ms i
    for ((i = 0; i < runs; i++)); do
        [ "$1" != ours ] || warm_wine
        start=$(now_ns)
        if ! "$@" >"$work/log" 2>&1; then
            echo "peer.sh: failed: $*" >&2
            cat "$work/log" >&2
            exit 1
        fi
        end=$(now_ns)
        ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

# A path under wine's drive Z:, which maps the whole file system.
windows_path() {
    local p=$1
    echo "Z:${p//\//\\}"
}

# Wine stands in for Windows here: its server is started before each of our runs, untimed, so
# that our time is the job's and not that of bringing wine up (which would cost a second).
warm_wine() {
    "$root/cmake/wine-run.sh" "$host" --help >/dev/null 2>&1 || true
}

ours() {
    "$root/cmake/wine-run.sh" "$host" map --model "$(windows_path "$1")" --from-uv --size 1 1 1 \
        --out "$(windows_path "$2")"
}

theirs() {
    "$blender" -b --factory-startup --python-exit-code 1 --python "$work/peer_job.py" -- "$1" "$2"
}

# The output must have a vt line and as many f lines as the model.
check_output() {
    local faces
    faces=$(grep -c '^f ' "$2" || true)
    if [ "$faces" -ne "$1" ] || ! grep -q '^vt ' "$2"; then
        echo "peer.sh: $3 wrote $2 with $faces faces of $1, or no texture coordinates" >&2
        exit 1
    fi
}

printf '%10s  %12s  %12s  %12s\n' quads "ours (s)" "Blender (s)" ours/Blender
echo "(Blender $major.$minor at $blender; best of $runs run(s) each)" >&2
for n in "${size_list[@]}"; do
    model=$work/grid_$n.obj
    generate "$n" "$model"
    rm -f "$work/ours.obj" "$work/theirs.obj"
    our_ms=$(best_ms ours "$model" "$work/ours.obj")
    check_output "$n" "$work/ours.obj" "host map"
    their_ms=$(best_ms theirs "$model" "$work/theirs.obj")
    check_output "$n" "$work/theirs.obj" Blender
    awk -v n="$n" -v a="$our_ms" -v b="$their_ms" \
        'BEGIN { printf "%10d  %12.3f  %12.3f  %12.2f\n", n, a / 1000, b / 1000, (b > 0 ? a / b : 0) }'
    rm -f "$model" "$work/ours.obj" "$work/theirs.obj"
done
