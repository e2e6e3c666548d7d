/*
 * Measures nodes and frames the view around them. The box functions use the vertices of an
 * object's mesh where it has one and otherwise ask the object itself. ZoomExtents joins the world
 * boxes of the nodes that are not hidden.
 */
#include "hostsdk/core_interface.h"
#include "hostsdk/scene_view.h"
#include "scene_mesh.h"

Box3 NodeWorldBox(INode* node, TimeValue t, Viewport& view) {
    Box3 box;
    Object* obj = node ? node->EvalWorldState(t).obj : nullptr;
    if (!obj) return box;
    SceneMesh mesh(obj, t);
    if (Mesh* m = mesh.Get()) {
        const Matrix3 tm = node->GetObjectTM(t);
        // Transforming each vertex keeps the box tight around a rotated mesh, where transforming a
        // local box's corners could enlarge it.
        for (int i = 0; i < m->getNumVerts(); ++i) box += m->verts[i] * tm;
        return box;
    }
    obj->GetWorldBoundBox(t, node, &view, box);
    return box;
}

Box3 NodeLocalBox(INode* node, TimeValue t, Viewport& view) {
    Box3 box;
    Object* obj = node ? node->EvalWorldState(t).obj : nullptr;
    if (!obj) return box;
    SceneMesh mesh(obj, t);
    if (Mesh* m = mesh.Get()) {
        for (int i = 0; i < m->getNumVerts(); ++i) box += m->verts[i];
        return box;
    }
    obj->GetLocalBoundBox(t, node, &view, box);
    return box;
}

void ZoomExtents(Viewport& view, TimeValue t) {
    Box3 all;
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->NumSceneNodes(); ++i) {
        INode* node = ip->GetSceneNode(i);
        if (node && !node->IsHidden()) all += NodeWorldBox(node, t, view);
    }
    // With nothing to frame the camera stays as it is.
    if (!all.IsEmpty()) view.SetCamera(view.Camera().Framing(all.pmin, all.pmax));
}
