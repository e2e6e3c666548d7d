#!/usr/bin/env python3
"""Writes the glTF example: a folded sheet of tiles as a user's own asset would come.

tiles.gltf, tiles.bin   the sheet as glTF text with its buffer beside it: two primitives (the
tiles.png               left and right halves, materials "left" and "right", the right one
                        textured with tiles.png), NORMAL, TEXCOORD_0 (the sheet in the unit
                        square, split along the fold) and TEXCOORD_1 (a second layout), under a
                        parent node that moves it and a child that turns it
tiles.glb               the same document as one binary file, the image inside it
"""
import json
import math
import os
import struct
import zlib

COLUMNS = 6
ROWS = 4


def png(width, height):
    rows = b""
    for y in range(height):
        rows += b"\0" + bytes(
            c for x in range(width) for c in ((230, 230, 230) if (x + y) % 2 else (40, 40, 40)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def half(first, last):
    """Vertices and triangles of the columns first..last; the sheet folds up at the middle."""
    positions, normals, uv0, uv1, indices = [], [], [], [], []
    for r in range(ROWS + 1):
        for c in range(first, last + 1):
            x = c / COLUMNS * 2.0
            fold = max(0.0, x - 1.0)
            positions += [min(x, 1.0) + fold * 0.5, fold * 0.8, r / ROWS]
            normals += [0.0, 0.0, 1.0]
            # The right half's texture coordinates sit apart from the left's: a seam.
            uv0 += [c / COLUMNS * 0.9 + (0.1 if first else 0.0), r / ROWS]
            uv1 += [0.5 + 0.4 * math.cos(c), 0.5 + 0.4 * math.sin(r)]
    width = last - first + 1
    for r in range(ROWS):
        for c in range(width - 1):
            a = r * width + c
            b, d, e = a + 1, a + width, a + width + 1
            indices += [a, b, e, a, e, d]
    return positions, normals, uv0, uv1, indices


def build():
    blob = bytearray()
    views, accessors = [], []

    def add(values, fmt, kind, count, target, bounds=False):
        while len(blob) % 4:
            blob.append(0)
        offset = len(blob)
        blob.extend(struct.pack("<%d%s" % (len(values), fmt), *values))
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset,
                      "target": target})
        accessor = {"bufferView": len(views) - 1, "componentType": 5126 if fmt == "f" else 5125,
                    "count": count, "type": kind}
        if bounds:
            n = len(values) // count
            accessor["min"] = [min(values[i::n]) for i in range(n)]
            accessor["max"] = [max(values[i::n]) for i in range(n)]
        accessors.append(accessor)
        return len(accessors) - 1

    primitives = []
    for material, (first, last) in enumerate(((0, COLUMNS // 2), (COLUMNS // 2, COLUMNS))):
        positions, normals, uv0, uv1, indices = half(first, last)
        count = len(positions) // 3
        primitives.append({
            "attributes": {
                "POSITION": add(positions, "f", "VEC3", count, 34962, True),
                "NORMAL": add(normals, "f", "VEC3", count, 34962),
                "TEXCOORD_0": add(uv0, "f", "VEC2", count, 34962),
                "TEXCOORD_1": add(uv1, "f", "VEC2", count, 34962),
            },
            "indices": add(indices, "I", "SCALAR", len(indices), 34963),
            "material": material,
            "extras": {"half": material},
        })
    image = png(8, 8)
    return {
        "asset": {"version": "2.0", "generator": "make_gltf_examples.py"},
        "scene": 0,
        "scenes": [{"name": "sheet", "nodes": [0]}],
        "nodes": [
            {"name": "stand", "translation": [0.25, 0.0, -0.5], "children": [1]},
            {"name": "tiles", "mesh": 0,
             "rotation": [0.0, math.sin(math.pi / 8), 0.0, math.cos(math.pi / 8)]},
        ],
        "meshes": [{"name": "tiles", "primitives": primitives}],
        "materials": [
            {"name": "left", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.3, 0.2, 1.0]}},
            {"name": "right", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
        ],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728}],
        "images": [{"uri": "tiles.png"}],
        "bufferViews": views,
        "accessors": accessors,
        "buffers": [{"uri": "tiles.bin", "byteLength": len(blob)}],
        "extras": {"made by": "make_gltf_examples.py"},
    }, bytes(blob), image


def glb(document, blob, image):
    document = json.loads(json.dumps(document))
    blob = bytearray(blob)
    while len(blob) % 4:
        blob.append(0)
    document["bufferViews"].append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(image)})
    blob.extend(image)
    while len(blob) % 4:
        blob.append(0)
    document["images"] = [{"bufferView": len(document["bufferViews"]) - 1, "mimeType": "image/png"}]
    document["buffers"] = [{"byteLength": len(blob)}]
    text = json.dumps(document, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    total = 12 + 8 + len(text) + 8 + len(blob)
    return (b"glTF" + struct.pack("<II", 2, total) + struct.pack("<I", len(text)) + b"JSON" + text
            + struct.pack("<I", len(blob)) + b"BIN\0" + bytes(blob))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    document, blob, image = build()
    with open(os.path.join(here, "tiles.gltf"), "w") as f:
        json.dump(document, f, indent=1)
        f.write("\n")
    with open(os.path.join(here, "tiles.bin"), "wb") as f:
        f.write(blob)
    with open(os.path.join(here, "tiles.png"), "wb") as f:
        f.write(image)
    with open(os.path.join(here, "tiles.glb"), "wb") as f:
        f.write(glb(document, blob, image))


if __name__ == "__main__":
    main()
