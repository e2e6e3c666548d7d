#pragma once

#include "core/host.h"
#include "core/uvw_lists.h"

// The frame's identity; the modifier's node parameter accepts exactly this class.
#define TAVRIN_CLASS_ID Class_ID(0x388676bb, 0x7752389b)

// Block id of TavrinParams.
enum { tavrin_params };

// Parameter ids of TavrinParams.
enum { pb_length, pb_width, pb_height, pb_uvwmesh };

// The frame: a helper of a width (x), a length (y) and a height (z), centred on its origin, that
// refers to an unwrapped copy of a mesh laid out inside it. Both plug-ins share this declaration:
// the modifier reaches the frame's own operations through its virtual table.
class TavrinObject : public HelperObject {
public:
    int highlight;
    IParamBlock2* pblock;  // reference 0
    INode* uvwMeshNode;    // reference 1: the storage of pb_uvwmesh

    TavrinObject();
    ~TavrinObject() override;
    // A new frame with its parameter block, or null when the host cannot make either.
    static TavrinObject* New();

    // from Animatable
    void DeleteThis() override { delete this; }
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override { return TAVRIN_CLASS_ID; }
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override;
    CStr SubAnimName(int i) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    // from ReferenceMaker
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

    // from ReferenceTarget
    RefTargetHandle Clone(RemapDir& remap) override;

    // from BaseObject
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;
    const char* GetObjectName() override;
    BOOL DoOwnSelectHilite() override { return TRUE; }
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
    void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;

    // from Object
    void InitNodeName(CStr& s) override;
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    int CanConvertToType(Class_ID) override { return FALSE; }
    Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
    Interval ObjectValidity(TimeValue t) override;

    // Own operations. Their order and arguments bind both plug-ins: declare nothing virtual
    // before them, and add nothing between them.
    virtual float GetLength(TimeValue t);
    virtual float GetWidth(TimeValue t);
    virtual float GetHeight(TimeValue t);
    virtual void SetLength(TimeValue t, float value);
    virtual void SetWidth(TimeValue t, float value);
    virtual void SetHeight(TimeValue t, float value);
    virtual void SetUVWMesh(TimeValue t, INode* node);
    // The material id of every triangle of the picked mesh's triangle form, in face order.
    virtual void GetMatIDs(Tab<int>& matIDs, TimeValue t);
    // The picked mesh's vertices in the frame's space, scaled by its size, and its faces. The
    // caller passes empty lists and owns what they hold afterwards.
    virtual void GetUVWs(Tab<Point3>& uvws, Tab<UVWFace>& faces, Matrix3 frameTM, TimeValue t);
    virtual void SetHighlight(int on);

    // The rollout's Save and Load commands; owner is the window their dialogs belong to.
    void SaveUVW(HWND owner);
    void LoadUVW(HWND owner);

private:
    void NotifyChanged();
    // The frame's lines in its own coordinates, into the view's graphics window with whatever
    // transform it has: drawn, or tested in pick mode.
    void DrawFrame(TimeValue t, INode* inode, ViewExp* vpt);
};

// The frame an object is, or null: its superclass and class are checked before it is taken as
// one. The one place where either plug-in turns an object into a frame.
inline TavrinObject* FrameOf(Object* obj) {
    if (!obj || obj->SuperClassID() != HELPER_CLASS_ID || obj->ClassID() != TAVRIN_CLASS_ID)
        return nullptr;
    return static_cast<TavrinObject*>(obj);
}
