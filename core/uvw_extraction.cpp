#include "frame/tavrin_object.h"

namespace {

// The picked mesh node's evaluated object when it is a geometric object, else null.
Object* EvaluatedSource(INode* node, TimeValue t) {
    if (!node || !node->GetObjectRef()) return nullptr;
    ObjectState os = node->GetObjectRef()->Eval(t);
    if (!os.obj || os.obj->SuperClassID() != GEOMOBJECT_CLASS_ID) return nullptr;
    return os.obj;
}

}  // namespace

void TavrinObject::GetMatIDs(Tab<int>&, TimeValue t) { EvaluatedSource(uvwMeshNode, t); }

void TavrinObject::GetUVWs(Tab<Point3>&, Tab<UVWFace>&, Matrix3, TimeValue t) {
    EvaluatedSource(uvwMeshNode, t);
}
