#!/usr/bin/env python3
"""Writes the seed corpus of the glTF reader's fuzz target (fuzz/gltf_corpus/): small documents
that stand alone (buffers as data: URIs or in the .glb chunk), valid ones of every feature the
reader takes and broken ones of every kind it refuses."""
import base64
import copy
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gltf_corpus")


def quad():
    blob = bytearray()
    views, accessors = [], []

    def add(values, fmt, kind, component, count, stride=0, normalized=False):
        while len(blob) % 4:
            blob.append(0)
        offset = len(blob)
        blob.extend(struct.pack("<%d%s" % (len(values), fmt), *values))
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(blob) - offset}
        if stride:
            view["byteStride"] = stride
        views.append(view)
        accessor = {"bufferView": len(views) - 1, "componentType": component, "count": count,
                    "type": kind}
        if normalized:
            accessor["normalized"] = True
        accessors.append(accessor)
        return len(accessors) - 1

    position = add([0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1], "f", "VEC3", 5126, 4)
    uv = add([0, 1, 1, 1, 1, 0, 0, 0], "f", "VEC2", 5126, 4)
    uv8 = add([0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0], "B", "VEC2", 5121, 4, 4,
              True)
    colour = add([65535, 0, 0, 65535] * 4, "H", "VEC4", 5123, 4, 0, True)
    indices = add([0, 1, 2, 0, 2, 3], "H", "SCALAR", 5123, 6)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"children": [1], "translation": [0, 1, 0]},
                  {"mesh": 0, "scale": [-1, 1, 1], "rotation": [0, 0.3826834, 0, 0.9238795]}],
        "meshes": [{"primitives": [
            {"attributes": {"POSITION": position, "TEXCOORD_0": uv, "TEXCOORD_1": uv8,
                            "COLOR_0": colour},
             "indices": indices, "material": 0},
            {"attributes": {"POSITION": position}, "mode": 5},
            {"attributes": {"POSITION": position}, "mode": 1},
        ]}],
        "materials": [{"name": "m"}],
        "bufferViews": views,
        "accessors": accessors,
    }
    return doc, bytes(blob)


def text(doc, blob):
    d = copy.deepcopy(doc)
    d["buffers"] = [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," +
                            base64.b64encode(blob).decode()}]
    return json.dumps(d, separators=(",", ":")).encode()


def glb(doc, blob):
    d = copy.deepcopy(doc)
    d["buffers"] = [{"byteLength": len(blob)}]
    body = blob + b"\0" * (-len(blob) % 4)
    t = json.dumps(d, separators=(",", ":")).encode()
    t += b" " * (-len(t) % 4)
    total = 28 + len(t) + len(body)
    return (b"glTF" + struct.pack("<III", 2, total, len(t)) + b"JSON" + t +
            struct.pack("<I", len(body)) + b"BIN\0" + body)


def main():
    os.makedirs(OUT, exist_ok=True)
    doc, blob = quad()
    files = {"quad.gltf": text(doc, blob), "quad.glb": glb(doc, blob)}

    def broken(name, change, binary=False):
        d = copy.deepcopy(doc)
        b = bytearray(blob)
        change(d, b)
        files[name] = glb(d, bytes(b)) if binary else text(d, bytes(b))

    def sparse(d, b):
        b.extend(struct.pack("<H", 1) + b"\0\0" + struct.pack("<3f", 2, 0, 0))
        d["bufferViews"] += [{"buffer": 0, "byteOffset": len(b) - 16, "byteLength": 2},
                             {"buffer": 0, "byteOffset": len(b) - 12, "byteLength": 12}]
        n = len(d["bufferViews"])
        d["accessors"][0]["sparse"] = {"count": 1,
                                       "indices": {"bufferView": n - 2, "componentType": 5123},
                                       "values": {"bufferView": n - 1}}

    broken("sparse.gltf", sparse)
    broken("sparse_out_of_range.glb", lambda d, b: (sparse(d, b), d["accessors"][0].update(count=1)), True)
    broken("fan.glb", lambda d, b: d["meshes"][0]["primitives"][0].update(mode=6), True)
    broken("accessor_past_view.gltf", lambda d, b: d["accessors"][0].update(count=9))
    broken("view_past_buffer.glb", lambda d, b: d["bufferViews"][1].update(byteLength=999), True)
    broken("index_past_vertices.gltf", lambda d, b: b.__setitem__(slice(-12, -10), b"\x09\x00"))
    broken("cycle.gltf", lambda d, b: d["nodes"][1].update(children=[0]))
    broken("two_parents.glb", lambda d, b: (d["nodes"].append({"children": [1]}),
                                            d["scenes"][0]["nodes"].append(2)), True)
    broken("stride_too_small.gltf", lambda d, b: d["bufferViews"][0].update(byteStride=4))
    broken("draco.gltf", lambda d, b: d.update(extensionsRequired=["KHR_draco_mesh_compression"],
                                                extensionsUsed=["KHR_draco_mesh_compression"]))
    broken("matrix_not_finite.gltf", lambda d, b: d["nodes"][0].update(matrix=[1e308] * 16))
    broken("image_above.gltf", lambda d, b: d.update(images=[{"uri": "../x.png"}]))
    broken("image_view.glb", lambda d, b: d.update(images=[{"bufferView": 0, "mimeType": "image/png"}]), True)
    broken("no_scene.gltf", lambda d, b: (d.pop("scene"), d.pop("scenes")))
    broken("no_vertices.glb", lambda d, b: (d["accessors"][0].update(count=0),
                                            d["meshes"][0].update(primitives=[
                                                {"attributes": {"POSITION": 0}}])), True)
    files["buffer_on_the_web.gltf"] = json.dumps(
        dict(doc, buffers=[{"byteLength": len(blob), "uri": "http://example.com/b.bin"}])).encode()
    files["truncated.glb"] = glb(doc, blob)[:60]
    # The binary chunk claims its last 8 bytes, which the file does not hold.
    whole = bytearray(glb(doc, blob)[:-8])
    struct.pack_into("<I", whole, 8, len(whole))
    files["chunk_past_the_end.glb"] = bytes(whole)
    files["not_json.gltf"] = b'{"asset": {"version": "2.0"}, "meshes": ['
    # Nested past the reader's limit. Kept small: the fuzzer sizes its inputs by the largest
    # seed, and longer inputs slow every run (the tests take the stack-deep case).
    files["nested_deep.gltf"] = (b'{"asset":{"version":"2.0"},"extras":' + b"[" * 200 +
                                 b"]" * 200 + b"}")
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
