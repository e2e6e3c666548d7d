#pragma once

#include "core/host.h"

// Keeps the rollout's pick button labelled with the picked mesh node whenever pb_uvwmesh is set:
// by a pick in the rollout, or by SetUVWMesh.
class MeshPBAccessor : public PBAccessor {
public:
    void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
};
