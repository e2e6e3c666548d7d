#include "modifier/tavrin_modifier.h"

#include <algorithm>

#include "core/plugin_class.h"
#include "core/tavrin_frame.h"
#include "core/threads_setting.h"
#include "modifier/map_channel.h"
#include "modifier/tavrinmod_dlg_proc.h"
#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

// The static objects of the plug-in, in the order they must come into being: the parameter
// block descriptor registers itself with the class descriptor.
static PluginClassDesc<TavrinModifier> tavrinModDesc(IDS_CLASS_NAME, OSM_CLASS_ID,
                                                     TAVRIN_MOD_CLASS_ID, "SkeletonPureMod");

// clang-format off
static ParamBlockDesc2 skeletonPureModParams(
    tavrinmod_params, "SkeletonPureModParams", 0, &tavrinModDesc, P_AUTO_CONSTRUCT | P_AUTO_UI,
    // reference number
    0,
    // rollout
    IDD_PANEL, IDS_PARAMETERS, 0, 0, nullptr,
    // parameters
    uvw_type, "uvw_type", TYPE_INT, 0, IDS_UVW_CHANNEL,
        p_default, 0,
        p_range, 0, 1,
        p_ui, TYPE_RADIO, 2, IDC_MAP_CHANNEL, IDC_VERTEX_COLOR,
        p_end,
    uvw_channel, "uvw_channel", TYPE_INT, 0, IDS_UVW_CHANNEL,
        p_default, 1,
        p_range, 1, 99,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, IDC_CHANNEL_EDIT, IDC_CHANNEL_SPIN, 1.0f,
        p_end,
    uvw_frame, "uvw_frame", TYPE_INODE, 0, IDS_UVW_CHANNEL,
        p_ui, TYPE_PICKNODEBUTTON, IDC_PICK_FRAME,
        p_sclassID, HELPER_CLASS_ID,
        p_classID, TAVRIN_CLASS_ID,
        p_end,
    p_end);
// clang-format on

ClassDesc2* GetTavrinModDesc() {
    return &tavrinModDesc;
}

namespace {

// How long the picked copy, as the frame reads it at t, stays as it is: its evaluated object and
// its transform. FOREVER when the frame has no copy picked.
Interval PickedCopyValidity(TavrinFrame& frame, TimeValue t) {
    Interval valid = FOREVER;
    IParamBlock2* block = frame.GetParamBlockByID(tavrin_params);
    INode* copy = nullptr;
    Interval ignored = FOREVER;
    if (!block || !block->GetValue(pb_uvwmesh, t, copy, ignored) || !copy) return valid;
    copy->GetObjTMAfterWSM(t, &valid);
    const ObjectState& os = copy->EvalWorldState(t, TRUE);
    if (os.obj) valid &= os.obj->ObjectValidity(t);
    return valid;
}

}  // namespace

TavrinModifier::TavrinModifier() {
    tavrinModDesc.MakeAutoParamBlocks(this);
}

TavrinModifier::~TavrinModifier() = default;

TavrinModifier* TavrinModifier::New() {
    return NewWithParamBlock<TavrinModifier>();
}

// from Animatable

void TavrinModifier::GetClassName(CStr& s) {
    s = GetString(IDS_CLASS_NAME);
}

CStr TavrinModifier::SubAnimName(int i) {
    return i == 0 ? CStr(GetString(IDS_PARAMETERS)) : CStr();
}

void TavrinModifier::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    tavrinModDesc.BeginEdit(ip, this, flags, prev, skeletonPureModParams,
                            [] { return new (std::nothrow) SkeletonPureModDlgProc; });
}

void TavrinModifier::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    tavrinModDesc.EndEdit(ip, this, flags, next);
}

// from ReferenceMaker

void TavrinModifier::SetReference(int i, RefTargetHandle target) {
    if (i == 0) pblock = static_cast<IParamBlock2*>(target);
}

RefResult TavrinModifier::NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) {
    if (message == REFMSG_CHANGE) skeletonPureModParams.InvalidateUI();
    return REF_SUCCEED;
}

// from ReferenceTarget

RefTargetHandle TavrinModifier::Clone(RemapDir& remap) {
    return CloneWithParamBlock(*this, remap);
}

// from BaseObject

const char* TavrinModifier::GetObjectName() {
    return GetString(IDS_CLASS_NAME);
}

// from Modifier

Interval TavrinModifier::LocalValidity(TimeValue t) {
    Interval valid = FOREVER;
    int channel;
    pblock->GetValue(uvw_channel, t, channel, valid);
    return valid;
}

// The frame's UVWs into the chosen channel, when the object's faces agree with them.
void TavrinModifier::ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) {
    Interval ignored = FOREVER;
    int type = 0, channel = 0;
    pblock->GetValue(uvw_type, 0, type, ignored);
    if (type == 0) pblock->GetValue(uvw_channel, 0, channel, ignored);
    INode* frameNode = nullptr;
    pblock->GetValue(uvw_frame, 0, frameNode, ignored);
    if (!frameNode) return;

    TavrinFrame* frame = FrameOf(frameNode->EvalWorldState(t, TRUE).obj);
    if (!frame) return;  // as good as no frame picked
    // The mapping of t holds as long as the frame's sizes, its node's transform and the picked
    // copy stay as they are at t.
    Interval mappingValid = frame->ObjectValidity(t);
    const Matrix3 frameTM = frameNode->GetObjTMAfterWSM(t, &mappingValid);
    UVWLists lists;
    Tab<Point3>& uvws = lists.verts;
    Tab<UVWFace>& faces = lists.faces;
    frame->GetUVWs(uvws, faces, frameTM, t);
    mappingValid &= PickedCopyValidity(*frame, t);
    // The setting is read once a call: reading it costs more than a small mesh's write.
    const int threads = WorkerThreadsFor(std::max(uvws.Count(), faces.Count()));

    Object* obj = os->obj;
    const ChannelWrite result = WriteMapChannel(*obj, channel, uvws, faces, threads);
    if (result == ChannelWrite::CornersDiffer)
        // "REMOVE" is the caption this message has always had: users and scripts know it.
        MessageBoxA(GetCOREInterface()->GetMAXHWnd(), "Poly Objects Mismatch", "REMOVE", MB_OK);
    if (result == ChannelWrite::Written || result == ChannelWrite::Unwritten) {
        const Interval valid = LocalValidity(t) & mappingValid &
                               obj->ChannelValidity(t, GEOM_CHAN_NUM) &
                               obj->ChannelValidity(t, TOPO_CHAN_NUM);
        obj->UpdateValidity(TEXMAP_CHAN_NUM, valid);
    }
}
