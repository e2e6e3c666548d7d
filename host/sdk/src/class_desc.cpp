/*
 * Keeps a class's parameter block descriptors and lets their flags decide what happens without the
 * class's own code: which blocks are built for an owner, and which rollouts open and close with
 * editing. The map a descriptor carries is the shared state by which BeginEditParams and
 * EndEditParams know what is open.
 */
#include "hostsdk/class_desc.h"

#include "hostsdk/param_block.h"
#include "hostsdk/param_map.h"
#include "param_maps.h"

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
    for (int i = 0; i < pbDescs.Count(); ++i)
        if (pbDescs[i]->ID == id) return pbDescs[i];
    return nullptr;
}

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
    pbDescs.Append(1, &pbd, 2);
}

void ClassDesc2::RemoveParamBlockDesc(ParamBlockDesc2* pbd) {
    for (int i = 0; i < pbDescs.Count(); ++i) {
        if (pbDescs[i] == pbd) {
            pbDescs.Delete(i, 1);
            return;
        }
    }
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    for (int i = 0; i < pbDescs.Count(); ++i) {
        ParamBlockDesc2* pbd = pbDescs[i];
        if (!(pbd->flags & P_AUTO_CONSTRUCT)) continue;
        // The block goes into the owner's reference slot ref_no, so the owner's numbering has to
        // agree with the descriptor's.
        if (IParamBlock2* block = CreateParameterBlock2(pbd, owner))
            owner->ReplaceReference(pbd->ref_no, block);
    }
}

void ClassDesc2::BeginEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = GetParamBlockDesc(i);
        IParamBlock2* block = obj->GetParamBlockByID(pbd->ID);
        // A descriptor that already has a map is passed over, so beginning twice opens no second
        // rollout.
        if (!(pbd->flags & P_AUTO_UI) || !block || pbd->GetMap()) continue;
        char title[256] = "";
        if (HInstance() && pbd->title) LoadStringA(HInstance(), pbd->title, title, sizeof title);
        OpenParamMap(pbd, block, HInstance(), title);
    }
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker* obj, ULONG, Animatable*) {
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = GetParamBlockDesc(i);
        IParamMap2* map = pbd->GetMap();
        // Closes the map only while it shows this object's block; one showing another object's
        // block stays open.
        if (map && map->GetParamBlock() == obj->GetParamBlockByID(pbd->ID)) CloseParamMap(pbd);
    }
}
