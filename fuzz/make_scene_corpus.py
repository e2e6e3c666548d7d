#!/usr/bin/env python3
"""Writes the seed corpus of the scene reader fuzzer: scene files that hold every kind of chunk
the host reads, and broken ones."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CONTAINER = 0x80000000


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def leaf(chunk_id, data=b""):
    return struct.pack("<HI", chunk_id, len(data)) + data


def container(chunk_id, *chunks):
    body = b"".join(chunks)
    return struct.pack("<HI", chunk_id, (len(body) | CONTAINER) if body else 0) + body


def index_list(chunk_id, numbers):
    return leaf(chunk_id, ints(len(numbers), *numbers))


def obj(sclass, class_a, class_b, refs, *data):
    return container(0x0011, leaf(0x0012, struct.pack("<3I", sclass, class_a, class_b)),
                     index_list(0x0013, refs), container(0x0014, *data))


def node(name, refs, children=(), position=(0, 0, 0), state=0):
    tm = floats(1, 0, 0, 0, 1, 0, 0, 0, 1, *position)
    offset = floats(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1)
    return obj(0x1, 0, 0, refs, leaf(0x0100, name.encode()), leaf(0x0101, tm),
               leaf(0x0102, offset), leaf(0x0103, struct.pack("<2I", 0xB0B0B0, state)),
               leaf(0x0104, ints(len(refs) - 1)), index_list(0x0105, list(children)))


def block(owner, block_id, refs, params):
    records = b""
    for pid, ptype, value, keys in params:
        records += ints(pid, ptype) + value + ints(len(keys))
        records += b"".join(ints(t) + v for t, v in keys)
    return obj(0x82, 0, 0, refs, leaf(0x0200, struct.pack("<3Ii", *owner, block_id)),
               leaf(0x0201, ints(len(params)) + records))


def tri_mesh():
    verts = floats(0, 0, 0, 1, 0, 0, 0, 1, 0)
    faces = struct.pack("<5I", 0, 1, 2, 1, 7)
    channel = container(0x1003, leaf(0x1004, ints(1)), leaf(0x1005, ints(1) + floats(0.5, 0.5, 0)),
                        leaf(0x1006, ints(1, 0, 0, 0)))
    return container(0x1000, leaf(0x1001, ints(3) + verts), leaf(0x1002, ints(1) + faces), channel)


def scene(objects, scene_nodes, time=0, animate=0):
    return (leaf(0x0001, b"TVSCENE\x1a" + ints(1)) + leaf(0x0002, ints(time, animate)) +
            container(0x0010, *objects) + index_list(0x0020, scene_nodes) + leaf(0x00FF))


FRAME = (0x50, 0x388676bb, 0x7752389b)
MODIFIER = (0x810, 0x3e446f14, 0x63605fb4)
MAPPED = scene([
    node("model", [1, 2], position=(1, 2, 3), state=1),
    obj(0x10, 9, 0, [], tri_mesh()),
    obj(*MODIFIER, [3]),
    block(MODIFIER, 0, [4], [(0, 1, ints(0), []), (1, 1, ints(3), [])]),
    node("frame", [5], children=[7], state=2),
    obj(*FRAME, [6, 7]),
    block(FRAME, 0, [], [(0, 0, floats(2), [(0, floats(2)), (160, floats(3))]),
                         (1, 0, floats(1), []), (2, 0, floats(0.5), [])]),
    node("copy", [8], state=4),
    obj(0x10, 9, 0, [], tri_mesh()),
], [0, 4, 7], time=160, animate=1)
MISSING = scene([
    node("thing", [1]),
    obj(0x50, 0x7e57a000, 1, [2, 3], container(0x7001, leaf(0x7002, b"kept"), leaf(0x7003))),
    block((0x50, 0x7e57a000, 1), 0, [], [(0, 0, floats(1), [(40, floats(8.5))])]),
    node("target", [-1]),
], [0, 3])
# The object table follows the header (18 bytes) and the settings (14 bytes).
TABLE = 32


def patched(data, at, value):
    return data[:at] + ints(value) + data[at + 4:]


CORPUS = {
    "empty_scene": scene([], []),
    "mapped": MAPPED,
    "missing_class": MISSING,
    "truncated": MAPPED[:len(MAPPED) // 2],
    "no_end_chunk": MAPPED[:-6],
    "trailing_bytes": MAPPED + b"\x01\x02\x03\x04",
    "huge_object_table": patched(MAPPED, TABLE + 2, 0x7FFFFFFF),
    "loop_of_references": scene([node("a", [1]), obj(*FRAME, [2, 0]),
                                 block(FRAME, 0, [], [])], [0]),
    "loop_of_parents": scene([node("a", [-1], children=[1]), node("b", [-1], children=[0])],
                             [0, 1]),
    "missing_object": scene([node("a", [5])], [0]),
    "foreign": b"# an OBJ file\nv 0 0 0\n",
}


def main():
    folder = os.path.join(HERE, "scene_corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(CORPUS.items()):
        with open(os.path.join(folder, name + ".tvscene"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
