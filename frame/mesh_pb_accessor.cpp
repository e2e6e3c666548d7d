#include "frame/mesh_pb_accessor.h"

#include "frame/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

void MeshPBAccessor::Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue) {
    if (id != pb_uvwmesh) return;
    IParamBlock2* block = static_cast<IParamBlock2*>(owner->GetReference(0));
    IParamMap2* map = block ? block->GetMap() : nullptr;
    if (!map) return;
    // Not the rollout's first label, "Pick Object": the two have always differed.
    const char* label = v.n ? v.n->GetName() : GetString(IDS_PICK_MESH_NODE);
    SetDlgItemTextA(map->GetHWnd(), IDC_PICK_MESH, label ? label : "");
}
