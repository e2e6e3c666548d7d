#pragma once

#include "hostsdk/gfx.h"
#include "hostsdk/tri_object.h"

// The triangle mesh a view draws, picks and bounds for an object that is a geometric object
// convertible to one; the object itself when it is a TriObject, else a converted copy that goes
// with this.
class SceneMesh {
public:
    SceneMesh(Object* obj, TimeValue t) {
        if (!obj || obj->SuperClassID() != GEOMOBJECT_CLASS_ID ||
            !obj->CanConvertToType(triObjectClassID))
            return;
        Object* converted = obj->ConvertToType(t, triObjectClassID);
        if (!converted) return;
        tri = static_cast<TriObject*>(converted);
        owned = converted != obj;
    }
    ~SceneMesh() {
        if (owned) tri->DeleteThis();
    }
    SceneMesh(const SceneMesh&) = delete;
    SceneMesh& operator=(const SceneMesh&) = delete;

    Mesh* Get() { return tri ? &tri->GetMesh() : nullptr; }

private:
    TriObject* tri = nullptr;
    bool owned = false;
};

// Hands every visible edge of the mesh to the graphics window as a polyline of two points: drawn,
// or tested in pick mode.
inline void PolylineMeshEdges(GraphicsWindow& gw, Mesh& mesh) {
    const DWORD nv = static_cast<DWORD>(mesh.getNumVerts());
    for (int j = 0; j < mesh.getNumFaces(); ++j) {
        const Face& f = mesh.faces[j];
        for (int e = 0; e < 3; ++e) {
            if (!f.getEdgeVis(e)) continue;
            const DWORD a = f.v[e], b = f.v[(e + 1) % 3];
            if (a >= nv || b >= nv) continue;
            Point3 edge[2] = {mesh.verts[a], mesh.verts[b]};
            gw.polyline(2, edge, nullptr, FALSE, nullptr);
        }
    }
}
