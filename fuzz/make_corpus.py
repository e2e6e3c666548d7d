#!/usr/bin/env python3
"""Writes the seed corpus of the UVW reader fuzzer: valid files and broken ones."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


def vertex(u, v, w, spare_float=0.0, spare_int=0):
    return struct.pack("<4fi", u, v, w, spare_float, spare_int)


def face(corners, face_index, mat_id, spare_int=0, spares=None):
    spares = spares if spares is not None else [0] * len(corners)
    return ints(len(corners), *corners) + ints(face_index, mat_id, spare_int) + ints(*spares)


def uvw_file(vertices, faces, marker=-1, version=4):
    return (ints(marker, version, len(vertices)) + b"".join(vertices) + ints(len(faces)) +
            b"".join(faces))


def square_grid(n):
    verts = [vertex(x / n, y / n, 0.0) for y in range(n + 1) for x in range(n + 1)]
    quads = []
    for y in range(n):
        for x in range(n):
            a = y * (n + 1) + x
            quads.append(face([a, a + 1, a + n + 2, a + n + 1], len(quads), (x + y) % 3))
    return uvw_file(verts, quads)


TRIANGLE = uvw_file([vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)], [face([0, 1, 2], 0, 7)])
MIXED = uvw_file(
    [vertex(i * 0.1, 1 - i * 0.1, i, 0.5, i) for i in range(6)],
    [face([0, 1, 2], 0, 1), face([1, 2, 3, 4], 1, 65535, 3, [1, 2, 3, 4]), face([], 2, 65536),
     face([5, 4, 3, 2, 1], 3, 2)])

CORPUS = {
    "empty_tables": uvw_file([], []),
    "triangle": TRIANGLE,
    "quad_grid": square_grid(4),
    "mixed_degrees": MIXED,
    "other_marker_version": uvw_file([vertex(0.5, 0.5, 0)], [face([0, 0, 0], 0, 0)], 0, 9),
    "trailing_bytes": TRIANGLE + b"\xde\xad\xbe\xef",
    "vertices_no_faces": uvw_file([vertex(0.25, 0.75, 2)] * 4, []),
    "truncated_in_face": MIXED[:-5],
    "truncated_in_vertices": TRIANGLE[:30],
    "negative_vertex_count": ints(-1, 4, -1, 0),
    "negative_face_count": ints(-1, 4, 0, -3),
    "negative_degree": uvw_file([vertex(0, 0, 0)], [ints(-2, 0, 0, 0)]),
    "vertex_count_beyond_file": ints(-1, 4, 1000000) + vertex(0, 0, 0) + ints(0),
    "face_count_beyond_file": ints(-1, 4, 0, 1000) + face([], 0, 0),
    "degree_beyond_file": uvw_file([vertex(0, 0, 0)], [ints(1000, 0, 0, 0)]),
    "corner_equal_to_vertex_count": uvw_file([vertex(0, 0, 0)] * 3, [face([0, 1, 3], 0, 0)]),
    "negative_corner": uvw_file([vertex(0, 0, 0)] * 3, [face([0, -1, 2], 0, 0)]),
}


def main():
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(CORPUS.items()):
        with open(os.path.join(folder, name + ".uvw"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
