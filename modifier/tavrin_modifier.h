#pragma once

#include "core/host.h"
#include "core/plugin_class.h"

#define TAVRIN_MOD_CLASS_ID Class_ID(0x3e446f14, 0x63605fb4)

// Block id of SkeletonPureModParams.
enum { tavrinmod_params };

// Parameter ids of SkeletonPureModParams.
enum { uvw_type, uvw_channel, uvw_frame };

// Writes the UVWs of a picked frame into a map channel, or the vertex colour channel, of the
// object it modifies, whenever the host evaluates that object.
class TavrinModifier : public WithParamBlock<Modifier> {
public:
    using WithParamBlock<Modifier>::pblock;

    TavrinModifier();
    ~TavrinModifier() override;
    // A new modifier with its parameter block, or null when the host cannot make either.
    static TavrinModifier* New();

    // from Animatable
    void GetClassName(CStr& s) override;
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return TAVRIN_MOD_CLASS_ID; }
    void DeleteThis() override { delete this; }
    CStr SubAnimName(int i) override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    // from ReferenceMaker
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    CreateMouseCallBack* GetCreateMouseCallBack() override { return nullptr; }
    const char* GetObjectName() override;

    // from Modifier
    BOOL ChangeTopology() override { return FALSE; }
    int GetParamBlockIndex(int id) override { return id; }
    Interval LocalValidity(TimeValue t) override;
    ChannelMask ChannelsUsed() override { return kChannels; }
    ChannelMask ChannelsChanged() override { return kChannels; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    Class_ID InputType() override { return defObjectClassID; }

private:
    static constexpr ChannelMask kChannels =
        TOPO_CHANNEL | GEOM_CHANNEL | TEXMAP_CHANNEL | VERTCOLOR_CHANNEL;
};
