#pragma once

#include "core/plugin_class.h"
#include "core/tavrin_frame.h"

// The frame: a helper of a width (x), a length (y) and a height (z), centred on its origin, that
// refers to an unwrapped copy of a mesh laid out inside it.
class TavrinObject : public WithParamBlock<TavrinFrame> {
public:
    TavrinObject();
    ~TavrinObject() override;
    // A new frame with its parameter block, or null when the host cannot make either.
    static TavrinObject* New();

    // from Animatable
    void DeleteThis() override { delete this; }
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override { return TAVRIN_CLASS_ID; }
    CStr SubAnimName(int i) override;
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

    // from TavrinFrame
    float GetLength(TimeValue t) override;
    float GetWidth(TimeValue t) override;
    float GetHeight(TimeValue t) override;
    void SetLength(TimeValue t, float value) override;
    void SetWidth(TimeValue t, float value) override;
    void SetHeight(TimeValue t, float value) override;
    void SetUVWMesh(TimeValue t, INode* node) override;
    void GetMatIDs(Tab<int>& matIDs, TimeValue t) override;
    void GetUVWs(Tab<Point3>& uvws, Tab<UVWFace>& faces, Matrix3 frameTM, TimeValue t) override;
    void SetHighlight(int on) override;

    // The picked mesh node, or null.
    INode* UVWMeshNode() const { return uvwMeshNode; }
    // Non-zero while the frame is drawn in its selected colours whatever its node's state.
    int Highlight() const { return highlight; }

    // The rollout's Save and Load commands; owner is the window their dialogs belong to.
    void SaveUVW(HWND owner);
    void LoadUVW(HWND owner);

private:
    void NotifyChanged();
    // A size parameter at t, narrowing valid to the time it holds: the one reader of the sizes.
    float ReadSize(ParamID id, TimeValue t, Interval& valid);
    // The frame's lines in its own coordinates, into the view's graphics window with whatever
    // transform it has: drawn, or tested in pick mode.
    void DrawFrame(TimeValue t, INode* inode, ViewExp* vpt);

    int highlight;
    INode* uvwMeshNode;  // reference 1: the storage of pb_uvwmesh
};
