/*
 * Builds a flat rectangular grid of triangles centred on the origin, from a size and a number of
 * segments each way. The setters tell dependents of the change; the mesh itself is made afresh at
 * each conversion to a triangle object.
 */
#include "hostsdk/plane_object.h"

#include "hostsdk/tri_object.h"

void PlaneObject::SetSize(float w, float l) {
    width = w;
    length = l;
    NotifyChanged();
}

// Counts below 1 become 1, because BuildMesh divides by them.
void PlaneObject::SetSegments(int ws, int ls) {
    widthSegs = ws < 1 ? 1 : ws;
    lengthSegs = ls < 1 ? 1 : ls;
    NotifyChanged();
}

void PlaneObject::SetMaterial(MtlID id) {
    material = id;
    NotifyChanged();
}

// With 2 width segments and 1 length segment there are 3 columns, 6 vertices and 4 faces.
void PlaneObject::BuildMesh(Mesh& out) const {
    const int columns = widthSegs + 1;
    out.FreeAll();
    if (!out.setNumVerts(columns * (lengthSegs + 1)) ||
        !out.setNumFaces(2 * widthSegs * lengthSegs))
        return;
    for (int r = 0; r <= lengthSegs; ++r) {
        // Rows run from -length/2 to length/2: a length of 10 in 2 segments gives -5, 0 and 5.
        const float y = -length / 2.0f + length * static_cast<float>(r) / lengthSegs;
        for (int c = 0; c < columns; ++c) {
            const float x = -width / 2.0f + width * static_cast<float>(c) / widthSegs;
            out.setVert(r * columns + c, x, y, 0.0f);
        }
    }
    int f = 0;
    for (int r = 0; r < lengthSegs; ++r) {
        for (int c = 0; c < widthSegs; ++c) {
            // In that 2 by 1 grid the second cell has a = 1, b = 2, d = 4 and e = 5, giving the
            // faces (1, 2, 5) and (5, 4, 1), both wound the same way.
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            // Two triangles split along the cell's diagonal a-e, which stays invisible.
            out.faces[f].setVerts(a, b, e);
            out.faces[f + 1].setVerts(e, d, a);
            for (int k = 0; k < 2; ++k) {
                out.faces[f + k].setEdgeVisFlags(1, 1, 0);
                out.faces[f + k].setSmGroup(1);
                out.faces[f + k].setMatID(material);
            }
            f += 2;
        }
    }
}

// A new field must be copied here as well, or clones will lose it.
RefTargetHandle PlaneObject::Clone(RemapDir&) {
    PlaneObject* copy = new PlaneObject;
    copy->width = width;
    copy->length = length;
    copy->widthSegs = widthSegs;
    copy->lengthSegs = lengthSegs;
    copy->material = material;
    return copy;
}

int PlaneObject::CanConvertToType(Class_ID obtype) {
    return obtype == triObjectClassID || GeomObject::CanConvertToType(obtype);
}

Object* PlaneObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype != triObjectClassID) return GeomObject::ConvertToType(t, obtype);
    TriObject* tri = CreateNewTriObject();
    BuildMesh(tri->mesh);
    return tri;
}

void PlaneObject::NotifyChanged() {
    NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
}
