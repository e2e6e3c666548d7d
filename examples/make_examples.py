#!/usr/bin/env python3
"""Writes the example data of the main job: a capped cylinder and its unwrapped copy.

cylinder.obj            the model: 96 x 24 quads around the side, two fans of 96 triangles as
                        caps (2496 faces), welded vertices, and texture coordinates with seams
cylinder_unwrapped.obj  the same faces in the same order over vertices laid out in the unit
                        square (x = u, y = v, z = 0): the side unrolled below v = 0.6, split
                        along its seam, the caps as discs above it
"""
import math
import os

SEGMENTS = 96
RINGS = 24
RADIUS = 1.0
HEIGHT = 2.0
SIDE_TOP = 0.6
CAP_RADIUS = 0.18
CAP_CENTRES = ((0.25, 0.8), (0.75, 0.8))


def build():
    # Model vertices: rings of the side (welded around), then the two cap centres.
    positions = []
    for r in range(RINGS + 1):
        z = HEIGHT * r / RINGS
        for s in range(SEGMENTS):
            a = 2 * math.pi * s / SEGMENTS
            positions.append((RADIUS * math.cos(a), RADIUS * math.sin(a), z))
    bottom_centre = len(positions)
    positions.append((0.0, 0.0, 0.0))
    top_centre = len(positions)
    positions.append((0.0, 0.0, HEIGHT))

    # Layout vertices: the side grid with one column more (the seam), then each cap's rim and
    # centre.
    layout = []
    for r in range(RINGS + 1):
        for s in range(SEGMENTS + 1):
            layout.append((s / SEGMENTS, SIDE_TOP * r / RINGS))
    cap_first = []
    for cx, cy in CAP_CENTRES:
        cap_first.append(len(layout))
        for s in range(SEGMENTS):
            a = 2 * math.pi * s / SEGMENTS
            layout.append((cx + CAP_RADIUS * math.cos(a), cy + CAP_RADIUS * math.sin(a)))
        layout.append((cx, cy))

    # Faces as (model corners, layout corners, material group).
    faces = []
    for r in range(RINGS):
        for s in range(SEGMENTS):
            m = [r * SEGMENTS + s, r * SEGMENTS + (s + 1) % SEGMENTS,
                 (r + 1) * SEGMENTS + (s + 1) % SEGMENTS, (r + 1) * SEGMENTS + s]
            w = SEGMENTS + 1
            u = [r * w + s, r * w + s + 1, (r + 1) * w + s + 1, (r + 1) * w + s]
            faces.append((m, u, "side"))
    for cap, (centre, ring, flip) in enumerate(((bottom_centre, 0, True), (top_centre, RINGS, False))):
        rim = cap_first[cap]
        centre_uv = rim + SEGMENTS
        for s in range(SEGMENTS):
            n = (s + 1) % SEGMENTS
            m = [centre, ring * SEGMENTS + s, ring * SEGMENTS + n]
            u = [centre_uv, rim + s, rim + n]
            if flip:
                m = [m[0], m[2], m[1]]
                u = [u[0], u[2], u[1]]
            faces.append((m, u, "caps"))
    return positions, layout, faces


def write(path, header, positions, faces, layout=None, corners_from_layout=False):
    with open(path, "w", newline="\n") as f:
        f.write(header)
        for p in positions:
            f.write("v %.6f %.6f %.6f\n" % p)
        if layout is not None:
            for u, v in layout:
                f.write("vt %.6f %.6f\n" % (u, v))
        group = None
        for m, u, g in faces:
            if g != group:
                f.write("usemtl %s\n" % g)
                group = g
            if corners_from_layout:
                f.write("f " + " ".join(str(i + 1) for i in u) + "\n")
            else:
                f.write("f " + " ".join("%d/%d" % (a + 1, b + 1) for a, b in zip(m, u)) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    positions, layout, faces = build()
    write(os.path.join(here, "cylinder.obj"),
          "# A capped cylinder: side quads, cap triangles, texture coordinates with seams.\n",
          positions, faces, layout)
    write(os.path.join(here, "cylinder_unwrapped.obj"),
          "# The cylinder's unwrapped copy: the same faces laid out in the unit square.\n",
          [(u, v, 0.0) for u, v in layout], faces, corners_from_layout=True)


if __name__ == "__main__":
    main()
