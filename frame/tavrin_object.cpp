/*
 * Ties the frame object to the host: its class and parameter descriptors, its two references, its
 * rollout and its change messages. The sizes live in the parameter block, reference 0, and the
 * mapped mesh node in reference 1, which the block's pb_uvwmesh parameter shares rather than
 * storing a node itself. Size reads go through ReadSize, which also narrows a validity interval. A
 * change message from a reference refreshes the rollout.
 */
#include "frame/tavrin_object.h"

#include "core/plugin_class.h"
#include "frame/mesh_pb_accessor.h"
#include "frame/tavrin_create_callback.h"
#include "frame/tavrin_dlg_proc.h"
#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

// The static objects of the plug-in, in the order they must come into being: the parameter
// block descriptor registers itself with the class descriptor, and the creation callback comes
// last.
static PluginClassDesc<TavrinObject> tavrinDesc(IDS_CLASS_NAME, HELPER_CLASS_ID, TAVRIN_CLASS_ID,
                                                "Tavrin");
static MeshPBAccessor meshPBAccessor;

// clang-format off
static ParamBlockDesc2 tavrinParams(
    tavrin_params, "TavrinParams", 0, &tavrinDesc, P_AUTO_CONSTRUCT | P_AUTO_UI,
    // reference number
    0,
    // rollout
    IDD_PANEL, IDS_PARAMETERS, 0, 0, nullptr,
    // parameters
    pb_length, "pb_length", TYPE_FLOAT, P_ANIMATABLE, IDS_LENGTH,
        p_default, 0.0f,
        p_range, 0.0f, 65535.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_LENGTH_EDIT, IDC_LENGTH_SPIN, 0.1f,
        p_end,
    pb_width, "pb_width", TYPE_FLOAT, P_ANIMATABLE, IDS_WIDTH,
        p_default, 0.0f,
        p_range, 0.0f, 65535.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_WIDTH_EDIT, IDC_WIDTH_SPIN, 0.1f,
        p_end,
    pb_height, "pb_height", TYPE_FLOAT, P_ANIMATABLE, IDS_HEIGHT,
        p_default, 0.0f,
        p_range, 0.0f, 65535.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_HEIGHT_EDIT, IDC_HEIGHT_SPIN, 0.1f,
        p_end,
    pb_uvwmesh, "pb_uvwmesh", TYPE_INODE, P_OWNERS_REF | P_NO_AUTO_LABELS, IDS_UVW_MESH,
        p_ui, TYPE_PICKNODEBUTTON, IDC_PICK_MESH,
        p_sclassID, GEOMOBJECT_CLASS_ID,
        p_refno, 1,
        p_accessor, &meshPBAccessor,
        p_end,
    p_end);
// clang-format on

static TavrinCreateCallBack createCallBack;

ClassDesc2* GetTavrinDesc() {
    return &tavrinDesc;
}

TavrinObject::TavrinObject() : uvwMeshNode(nullptr) {
    tavrinDesc.MakeAutoParamBlocks(this);
    highlight = 0;
}

TavrinObject::~TavrinObject() = default;

TavrinObject* TavrinObject::New() {
    return NewWithParamBlock<TavrinObject>();
}

// from Animatable

void TavrinObject::GetClassName(CStr& s) {
    s = GetString(IDS_CLASS_NAME);
}

CStr TavrinObject::SubAnimName(int i) {
    return i == 0 ? CStr(GetString(IDS_PARAMETERS)) : CStr();
}

void TavrinObject::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    // The factory gives null, not an exception, when memory runs out.
    tavrinDesc.BeginEdit(ip, this, flags, prev, tavrinParams,
                         [this] { return new (std::nothrow) TavrinDlgProc(this); });
}

void TavrinObject::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    tavrinDesc.EndEdit(ip, this, flags, next);
}

// from ReferenceMaker

RefTargetHandle TavrinObject::GetReference(int i) {
    // These numbers must match tavrinParams: 0 is the block's own reference number and 1 the
    // p_refno of pb_uvwmesh.
    switch (i) {
        case 0:
            return pblock;
        case 1:
            return uvwMeshNode;
        default:
            return nullptr;
    }
}

// Only stores the pointer: the host calls this from its own reference bookkeeping, so other code
// goes through ReplaceReference, as Clone does, or through the parameter block.
void TavrinObject::SetReference(int i, RefTargetHandle target) {
    switch (i) {
        case 0:
            pblock = static_cast<IParamBlock2*>(target);
            break;
        case 1:
            uvwMeshNode = static_cast<INode*>(target);
            break;
        default:
            break;
    }
}

RefResult TavrinObject::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID&,
                                         RefMessage message) {
    switch (message) {
        case REFMSG_TARGET_DELETED:
            // The host is already dropping the reference; only the field is ours to clear.
            if (hTarget == uvwMeshNode) uvwMeshNode = nullptr;
            // Sent after the field is cleared, so dependents that look again find no node.
            NotifyChanged();
            break;
        case REFMSG_CHANGE:
            tavrinParams.InvalidateUI();
            break;
        default:
            break;
    }
    return REF_SUCCEED;
}

// from ReferenceTarget

RefTargetHandle TavrinObject::Clone(RemapDir& remap) {
    TavrinObject* copy = CloneWithParamBlock(*this, remap);
    if (!copy) return nullptr;
    // The copy refers to the same mesh node as the original; the node is not passed through remap,
    // so a frame cloned together with its mesh still points at the original mesh.
    copy->ReplaceReference(1, uvwMeshNode, TRUE);
    return copy;
}

// from BaseObject

CreateMouseCallBack* TavrinObject::GetCreateMouseCallBack() {
    // One callback serves every frame, so it is pointed at this one before the host starts the
    // drag.
    createCallBack.frame = this;
    return &createCallBack;
}

const char* TavrinObject::GetObjectName() {
    return GetString(IDS_CLASS_NAME);
}

// from Object

void TavrinObject::InitNodeName(CStr& s) {
    s = GetString(IDS_CLASS_NAME);
}

Interval TavrinObject::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    // Each read narrows valid, and the values are dropped. If length holds over ticks 0 to 800,
    // width over 400 to 1200 and height forever, the result is 400 to 800.
    for (ParamID id : {pb_length, pb_width, pb_height}) ReadSize(id, t, valid);
    return valid;
}

// Own operations

float TavrinObject::GetLength(TimeValue t) {
    Interval valid = FOREVER;
    return ReadSize(pb_length, t, valid);
}

float TavrinObject::GetWidth(TimeValue t) {
    Interval valid = FOREVER;
    return ReadSize(pb_width, t, valid);
}

float TavrinObject::GetHeight(TimeValue t) {
    Interval valid = FOREVER;
    return ReadSize(pb_height, t, valid);
}

void TavrinObject::SetLength(TimeValue t, float value) {
    pblock->SetValue(pb_length, t, value);
}
void TavrinObject::SetWidth(TimeValue t, float value) {
    pblock->SetValue(pb_width, t, value);
}
void TavrinObject::SetHeight(TimeValue t, float value) {
    pblock->SetValue(pb_height, t, value);
}
void TavrinObject::SetUVWMesh(TimeValue t, INode* node) {
    // Setting the parameter also runs meshPBAccessor, which relabels the pick button if the
    // rollout is open, and the node lands in reference 1.
    pblock->SetValue(pb_uvwmesh, t, node);
}

void TavrinObject::SetHighlight(int on) {
    // Stored before the message, because DrawFrame reads it when the views redraw.
    highlight = on;
    NotifyChanged();
}

float TavrinObject::ReadSize(ParamID id, TimeValue t, Interval& valid) {
    float value = 0.0f;
    pblock->GetValue(id, t, value, valid);
    return value;
}

void TavrinObject::NotifyChanged() {
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE, nullptr);
}
