/*
 * Builds a new object whose vertices are the model's texture vertices, scaled into a frame.
 * UnwrappedCopyFromUV picks the triangle or polygon path by the model's class, and both size the
 * copy first, then fill in vertices and faces.
 */
#include "host/app/uv_layout_copy.h"

#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

namespace {

constexpr char kTooLarge[] = "is too large for the host heap to hold its unwrapped copy";

Point3 InFrame(const Point3& uvw, float w, float l, float h) {
    // U and V are centred and W is not: with a width of 100, u 0 lands at -50 and u 1 at 50.
    return Point3(uvw.x * w - w / 2.0f, uvw.y * l - l / 2.0f, uvw.z * h);
}

Object* FromTriangles(Mesh& m, float w, float l, float h, std::string& why) {
    // Leaves why alone, so the reason set by the caller stands.
    if (!m.mapSupport(1) || m.getNumMapFaces(1) != m.getNumFaces()) return nullptr;
    TriObject* copy = CreateNewTriObject();
    Mesh& c = copy->GetMesh();
    if (!c.setNumVerts(m.getNumMapVerts(1)) || !c.setNumFaces(m.getNumFaces())) {
        copy->DeleteThis();
        why = kTooLarge;
        return nullptr;
    }
    for (int i = 0; i < c.getNumVerts(); ++i) c.setVert(i, InFrame(m.mapVerts(1)[i], w, l, h));
    for (int j = 0; j < c.getNumFaces(); ++j) {
        const TVFace& tf = m.mapFaces(1)[j];
        // Texture indices serve as vertex indices, so the copy comes apart wherever the model's
        // mapping has a seam.
        c.faces[j].setVerts(static_cast<int>(tf.t[0]), static_cast<int>(tf.t[1]),
                            static_cast<int>(tf.t[2]));
        c.faces[j].setEdgeVisFlags(1, 1, 1);
        c.faces[j].setMatID(m.faces[j].getMatID());
    }
    return copy;
}

Object* FromPolygons(MNMesh& m, float w, float l, float h, std::string& why) {
    MNMap* map = m.M(1);
    if (!map || map->GetFlag(MN_DEAD) || map->numf != m.numf) return nullptr;
    PolyObject* copy = CreateEditablePolyObject();
    MNMesh& c = copy->GetMesh();
    if (!c.setNumVerts(map->numv) || !c.setNumFaces(m.numf)) {
        copy->DeleteThis();
        why = kTooLarge;
        return nullptr;
    }
    for (int i = 0; i < map->numv; ++i) c.P(i) = InFrame(map->v[i], w, l, h);
    for (int j = 0; j < m.numf; ++j) {
        // Corner count and indices come from the map's face, the material from the model's.
        c.F(j)->MakePoly(map->F(j)->deg, map->F(j)->tv);
        c.F(j)->material = m.F(j)->material;
    }
    c.FillInMesh();
    return copy;
}

}  // namespace

Object* UnwrappedCopyFromUV(Object* model, float width, float length, float height,
                            std::string& why) {
    // Set in advance and replaced only when the heap is too small. It stays set on success, so
    // test the returned pointer, not the text.
    why = "has no texture coordinates to build the unwrapped copy from";
    if (model->IsSubClassOf(triObjectClassID))
        return FromTriangles(static_cast<TriObject*>(model)->GetMesh(), width, length, height, why);
    if (model->IsSubClassOf(polyObjectClassID))
        return FromPolygons(static_cast<PolyObject*>(model)->GetMesh(), width, length, height, why);
    return nullptr;
}
