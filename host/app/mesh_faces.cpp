/*
 * Looks at triangle meshes, polygon meshes and patch objects by testing the object's class and
 * then casting it to read its own structure. An object of another kind gets a fallback answer, or
 * is left as it is by RemoveMapChannel. FaceDegree does not check its index, so callers take the
 * range from FaceCount first.
 */
#include "host/app/mesh_faces.h"

#include "hostsdk/patch_object.h"
#include "hostsdk/poly_object.h"
#include "hostsdk/tri_object.h"

int FaceCount(Object* obj) {
    if (obj->IsSubClassOf(triObjectClassID))
        return static_cast<TriObject*>(obj)->GetMesh().getNumFaces();
    if (obj->IsSubClassOf(polyObjectClassID)) return static_cast<PolyObject*>(obj)->GetMesh().numf;
    if (obj->IsSubClassOf(patchObjectClassID))
        return static_cast<PatchObject*>(obj)->patch.getNumPatches();
    return -1;
}

int FaceDegree(Object* obj, int j) {
    if (obj->IsSubClassOf(polyObjectClassID))
        return static_cast<PolyObject*>(obj)->GetMesh().F(j)->deg;
    if (obj->IsSubClassOf(patchObjectClassID))
        return static_cast<PatchObject*>(obj)->patch.patches[j].NumCorners();
    // Triangle meshes get here, but so would an object of no mesh kind.
    return 3;
}

bool HasMapChannel(Object* obj, int channel) {
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& mesh = static_cast<TriObject*>(obj)->GetMesh();
        // Support alone is not enough: 10 map faces on a mesh of 12 faces do not count as a
        // channel.
        return mesh.mapSupport(channel) && mesh.getNumMapFaces(channel) == mesh.getNumFaces();
    }
    if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& mesh = static_cast<PolyObject*>(obj)->GetMesh();
        MNMap* map = mesh.M(channel);
        return map && !map->GetFlag(MN_DEAD) && map->FNum() == mesh.numf;
    }
    if (obj->IsSubClassOf(patchObjectClassID))
        return static_cast<PatchObject*>(obj)->patch.getMapSupport(channel) != FALSE;
    return false;
}

void RemoveMapChannel(Object* obj, int channel) {
    if (obj->IsSubClassOf(triObjectClassID)) {
        static_cast<TriObject*>(obj)->GetMesh().setMapSupport(channel, FALSE);
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        if (MNMap* map = static_cast<PolyObject*>(obj)->GetMesh().M(channel)) {
            // The map stays in the mesh, emptied and marked dead, and HasMapChannel takes the mark
            // as no channel.
            map->ClearAndFree();
            map->SetFlag(MN_DEAD);
        }
    } else if (obj->IsSubClassOf(patchObjectClassID)) {
        static_cast<PatchObject*>(obj)->patch.setMapSupport(channel, FALSE);
    }
}
