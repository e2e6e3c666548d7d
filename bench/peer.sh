#!/usr/bin/env bash
# The user's job timed in our host and in Blender run headless, on the same generated grids of
# quads with texture coordinates, written as OBJ and as binary glTF (.glb):
#   ours:    host.exe map --model M.obj --from-uv --size 1 1 1 --out O.obj   (under wine;
#            the same with M.glb and O.glb)
#   Blender: import M, duplicate it, a Data Transfer modifier on the original taking the
#            face-corner UVs from the copy by topology, export O with the modifier applied.
# Both run on a smooth grid and on a sawtooth one. Each time is the wall clock of the whole
# process, min and median of --runs; ours from a cold start (no wine server up) and warm (one
# kept up). The ratios are Blender's median over ours. Both outputs are compared per face
# corner. Installs nothing: exits with status 2 and says what it needs when Blender, its numpy
# (for the glTF add-on), python3 or the host build is missing.
#
#   bench/peer.sh [--sizes 10000,100000,1000000] [--runs N] [--build DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sizes=10000,100000,1000000
runs=3
build=$root/build/windows

usage() {
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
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
command -v python3 >/dev/null || needs+=("python3, to compare the outputs")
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
# Blender's glTF add-on runs on numpy in Blender's own python (Debian: python3-numpy).
if ! "$blender" -b --factory-startup --python-exit-code 1 --python-expr "import numpy" >/dev/null 2>&1; then
    echo "peer.sh needs numpy in Blender's python for its glTF add-on (Debian: apt-get install python3-numpy)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin_peer.XXXXXX")

# A grid of n quads, as square as n allows, one texture coordinate per vertex, six decimals.
# Its height is smooth (z = 0.05 sin 5x cos 5y) or a sawtooth; the peer's time depends on the
# shape, and the sawtooth flatters our ratio, so both are timed.
generate() {
    awk -v n="$1" -v shape="$3" 'BEGIN {
        cols = int(sqrt(n)); while (n % cols) cols--; rows = n / cols; row = cols + 1
        print "# a " shape " grid of " n " quads"
        for (y = 0; y <= rows; y++) for (x = 0; x <= cols; x++) {
            px = x * 3.7 / cols - 1.3; py = y * 2.1 / rows + 0.4
            if (shape == "smooth") pz = 0.05 * sin(5 * px) * cos(5 * py)
            else pz = ((x * 7 + y * 3) % 101) * 0.0025 - 0.125
            printf "v %.6f %.6f %.6f\n", px, py, pz
        }
        for (y = 0; y <= rows; y++) for (x = 0; x <= cols; x++)
            printf "vt %.6f %.6f\n", x / cols, y / rows
        for (y = 0; y < rows; y++) for (x = 0; x < cols; x++) {
            a = y * row + x + 1; b = a + 1; c = a + row + 1; d = a + row
            printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d
        }
    }' >"$2"
}

# The same grid as a .glb: two triangles a b c, a c d per quad, one texture coordinate per
# vertex with v flipped as glTF stores it, float positions and 32-bit indices.
cat >"$work/make_glb.py" <<'PY'
import json
import math
import struct
import sys
from array import array

n, path, shape = int(sys.argv[1]), sys.argv[2], sys.argv[3]
cols = int(math.sqrt(n))
while n % cols:
    cols -= 1
rows = n // cols
row = cols + 1
pos, uv = array("f"), array("f")
for y in range(rows + 1):
    for x in range(cols + 1):
        px, py = x * 3.7 / cols - 1.3, y * 2.1 / rows + 0.4
        if shape == "smooth":
            pz = 0.05 * math.sin(5 * px) * math.cos(5 * py)
        else:
            pz = ((x * 7 + y * 3) % 101) * 0.0025 - 0.125
        # Rounded as the OBJ grid is, so both files hold the same numbers.
        pos.extend((round(px, 6), round(py, 6), round(pz, 6)))
        uv.extend((round(x / cols, 6), 1.0 - round(y / rows, 6)))
index = array("I")
for y in range(rows):
    for x in range(cols):
        a = y * row + x
        b, c, d = a + 1, a + row + 1, a + row
        index.extend((a, b, c, a, c, d))
if sys.byteorder != "little":
    for block in (pos, uv, index):
        block.byteswap()
blocks = [pos.tobytes(), uv.tobytes(), index.tobytes()]
views, offset = [], 0
for data, target in zip(blocks, (34962, 34962, 34963)):
    views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data), "target": target})
    offset += len(data)
verts = (rows + 1) * (cols + 1)
lo = [min(pos[i::3]) for i in range(3)]
hi = [max(pos[i::3]) for i in range(3)]
doc = {
    "asset": {"version": "2.0", "generator": "peer.sh"},
    "scene": 0,
    "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "name": "grid"}],
    "meshes": [{"name": "grid", "primitives": [
        {"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "mode": 4}]}],
    "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": verts, "type": "VEC3", "min": lo, "max": hi},
        {"bufferView": 1, "componentType": 5126, "count": verts, "type": "VEC2"},
        {"bufferView": 2, "componentType": 5125, "count": len(index), "type": "SCALAR"}],
    "bufferViews": views,
    "buffers": [{"byteLength": offset}],
}
text = json.dumps(doc, separators=(",", ":")).encode()
text += b" " * (-len(text) % 4)
body = b"".join(blocks)
with open(path, "wb") as f:
    f.write(struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(body)))
    f.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
    f.write(struct.pack("<II", len(body), 0x004E4942) + body)
PY

# The Blender side: for OBJ the new operators where they are, else the older add-on's; for
# .glb the glTF add-on's.
cat >"$work/peer_job.py" <<'PY'
import sys
import time

import bpy

model, out = sys.argv[sys.argv.index("--") + 1:][:2]
gltf = model.lower().endswith(".glb")
started = time.perf_counter()
if gltf:
    # Blender 3.4's glTF add-on still uses numpy.bool, which numpy 1.24 removed.
    import numpy
    if not hasattr(numpy, "bool"):
        numpy.bool = bool


def operator(module, name):
    sub = getattr(bpy.ops, module)
    return getattr(sub, name) if name in dir(sub) else None


bpy.ops.wm.read_factory_settings(use_empty=True)
before = set(bpy.data.objects)
if gltf:
    bpy.ops.import_scene.gltf(filepath=model)
elif operator("wm", "obj_import"):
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
if gltf:
    bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", use_selection=True,
                              export_apply=True, export_texcoords=True, export_normals=False,
                              export_materials="NONE", export_colors=False)
elif operator("wm", "obj_export"):
    bpy.ops.wm.obj_export(filepath=out, export_selected_objects=True, apply_modifiers=True,
                          export_uv=True, export_normals=False, export_materials=False)
else:
    bpy.ops.export_scene.obj(filepath=out, use_selection=True, use_mesh_modifiers=True,
                             use_uvs=True, use_normals=False, use_materials=False)
print("peer job: %d faces in %.3f s" % (faces, time.perf_counter() - started))
PY

# Both outputs read back per face corner: the faces must match in count and degree, and each
# corner's (u, v) in ours and in the peer's must agree. A .glb is read as its first mesh's
# triangles; the peer may reorder and split its vertices, so each triangle is matched by its
# corner positions and each corner by its position.
cat >"$work/compare.py" <<'PY'
import json
import struct
import sys
from array import array


def obj_corners(path):
    uvs, faces = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("vt "):
                w = line.split()
                uvs.append((float(w[1]), float(w[2])))
            elif line.startswith("f "):
                faces.append([int(c.split("/")[1]) for c in line.split()[1:]])
    return uvs, faces


def compare_obj(a, b):
    (ua, fa), (ub, fb) = obj_corners(a), obj_corners(b)
    if len(fa) != len(fb):
        sys.exit("%d faces against %d" % (len(fa), len(fb)))
    worst = 0.0
    for j, (a, b) in enumerate(zip(fa, fb)):
        if len(a) != len(b):
            sys.exit("face %d has %d corners against %d" % (j + 1, len(a), len(b)))
        for ia, ib in zip(a, b):
            pa, pb = ua[ia - 1 if ia > 0 else ia], ub[ib - 1 if ib > 0 else ib]
            worst = max(worst, abs(pa[0] - pb[0]), abs(pa[1] - pb[1]))
    return worst


COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}
FORMATS = {5121: "B", 5123: "H", 5125: "I", 5126: "f"}


def glb_mesh(path):
    """The first mesh's triangles as flat arrays: positions (3 a vertex), UVs (2) and corners."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 20 or data[:4] != b"glTF":
        sys.exit("%s is no binary glTF" % path)
    size = struct.unpack_from("<I", data, 8)[0]
    at, doc, binary = 12, None, b""
    while at + 8 <= min(size, len(data)):
        length, kind = struct.unpack_from("<II", data, at)
        chunk = data[at + 8:at + 8 + length]
        if kind == 0x4E4F534A:
            doc = json.loads(chunk)
        elif kind == 0x004E4942:
            binary = chunk
        at += 8 + length
    if doc is None or not doc.get("meshes"):
        sys.exit("%s holds no mesh" % path)

    def read(index):
        acc = doc["accessors"][index]
        view = doc["bufferViews"][acc["bufferView"]]
        fmt, width = FORMATS[acc["componentType"]], COMPONENTS[acc["type"]]
        item = struct.calcsize("<" + fmt) * width
        stride = view.get("byteStride") or item
        base = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
        out = array(fmt)
        if stride == item:
            out.frombytes(binary[base:base + item * acc["count"]])
        else:
            for i in range(acc["count"]):
                out.frombytes(binary[base + i * stride:base + i * stride + item])
        if len(out) != width * acc["count"]:
            sys.exit("%s: accessor %d runs past its buffer" % (path, index))
        if sys.byteorder != "little":
            out.byteswap()
        return out

    pos, uv, corners = array("f"), array("f"), array("I")
    for prim in doc["meshes"][0]["primitives"]:
        if prim.get("mode", 4) != 4:
            sys.exit("%s: a primitive of mode %d, not triangles" % (path, prim["mode"]))
        attrs = prim["attributes"]
        if "TEXCOORD_0" not in attrs:
            sys.exit("%s has no TEXCOORD_0" % path)
        first = len(pos) // 3
        p, t = read(attrs["POSITION"]), read(attrs["TEXCOORD_0"])
        idx = read(prim["indices"]) if "indices" in prim else range(len(p) // 3)
        pos.extend(p)
        uv.extend(t)
        corners.extend(first + i for i in idx[:len(idx) - len(idx) % 3])
    return pos, uv, corners


def compare_glb(a, b):
    (pa, ua, ca), (pb, ub, cb) = glb_mesh(a), glb_mesh(b)
    if len(ca) != len(cb):
        sys.exit("%d triangles against %d" % (len(ca) // 3, len(cb) // 3))

    def key(p, i):
        return (round(p[3 * i], 5), round(p[3 * i + 1], 5), round(p[3 * i + 2], 5))

    def triangle(p, c, t):
        return tuple(sorted((key(p, c[3 * t + k]), c[3 * t + k]) for k in range(3)))

    # Face order first; the peer's triangles by their corners only where that order breaks.
    theirs = None
    worst = 0.0
    for t in range(len(ca) // 3):
        mine, other = triangle(pa, ca, t), triangle(pb, cb, t)
        if [k for k, _ in mine] != [k for k, _ in other]:
            if theirs is None:
                theirs = {tuple(k for k, _ in triangle(pb, cb, s)): s for s in range(len(cb) // 3)}
            s = theirs.get(tuple(k for k, _ in mine))
            if s is None:
                sys.exit("triangle %d of ours has no triangle at the same corners in the peer's" % (t + 1))
            other = triangle(pb, cb, s)
        for (_, i), (_, j) in zip(mine, other):
            worst = max(worst, abs(ua[2 * i] - ub[2 * j]), abs(ua[2 * i + 1] - ub[2 * j + 1]))
    return worst


compare = compare_glb if sys.argv[1].lower().endswith(".glb") else compare_obj
print("%.2g" % compare(sys.argv[1], sys.argv[2]))
PY

now_ns() { date +%s%N; }

# The least and the median wall time of --runs runs of a command, in milliseconds, as "MIN MED";
# before each run, $before runs untimed. The command's output goes to $work/log, and a failed
# run stops the script.
times_ms() {
    local before=$1 start end i
    shift
    local all=()
    for ((i = 0; i < runs; i++)); do
        "$before"
        start=$(now_ns)
        if ! "$@" >"$work/log" 2>&1; then
            echo "peer.sh: failed: $*" >&2
            cat "$work/log" >&2
            exit 1
        fi
        end=$(now_ns)
        all+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${all[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'
}

# A path under wine's drive Z:, which maps the whole file system.
windows_path() {
    local p=$1
    echo "Z:${p//\//\\}"
}

# Wine stands in for Windows. A cold run finds no wine server up, as a user's first job does; a
# warm run finds one kept up, as when a user keeps it between jobs (`wineserver -p`).
prefix=$build/wineprefix
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
cold_wine() {
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
}
warm_wine() {
    WINEPREFIX=$prefix "$wineserver" -p 600 >/dev/null 2>&1 || true
    "$root/cmake/wine-run.sh" "$host" --help >/dev/null 2>&1 || true
}
nothing() { :; }
trap 'cold_wine; rm -rf "$work"' EXIT

ours() {
    "$root/cmake/wine-run.sh" "$host" map --model "$(windows_path "$1")" --from-uv --size 1 1 1 \
        --out "$(windows_path "$2")"
}

theirs() {
    "$blender" -b --factory-startup --python-exit-code 1 --python "$work/peer_job.py" -- "$1" "$2"
}

# Seconds from milliseconds, and the peer's time over ours.
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f/%.3f", a / 1000, b / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

printf '%-8s %-4s %9s  %15s  %15s  %15s  %13s  %13s  %9s\n' grid file quads "ours cold (s)" \
    "ours warm (s)" "Blender (s)" "Blender/cold" "Blender/warm" "max diff"
echo "(Blender $major.$minor at $blender; min/median of $runs run(s) each; ratios of medians)" >&2
for shape in smooth sawtooth; do
    for n in "${size_list[@]}"; do
        for kind in obj glb; do
            model=$work/grid_$n.$kind
            if [ "$kind" = obj ]; then
                generate "$n" "$model" "$shape"
            else
                python3 "$work/make_glb.py" "$n" "$model" "$shape"
            fi
            rm -f "$work/ours.$kind" "$work/theirs.$kind"
            read -r cold_min cold_med < <(times_ms cold_wine ours "$model" "$work/ours.$kind")
            read -r warm_min warm_med < <(times_ms warm_wine ours "$model" "$work/ours.$kind")
            cold_wine
            read -r peer_min peer_med < <(times_ms nothing theirs "$model" "$work/theirs.$kind")
            if ! diff=$(python3 "$work/compare.py" "$work/ours.$kind" "$work/theirs.$kind"); then
                echo "peer.sh: the $kind outputs of $n $shape quads differ: $diff" >&2
                exit 1
            fi
            printf '%-8s %-4s %9d  %15s  %15s  %15s  %13s  %13s  %9s\n' "$shape" "$kind" "$n" \
                "$(seconds "$cold_min" "$cold_med")" "$(seconds "$warm_min" "$warm_med")" \
                "$(seconds "$peer_min" "$peer_med")" "$(ratio "$peer_med" "$cold_med")x" \
                "$(ratio "$peer_med" "$warm_med")x" "$diff"
            rm -f "$model" "$work/ours.$kind" "$work/theirs.$kind"
        done
    done
done
