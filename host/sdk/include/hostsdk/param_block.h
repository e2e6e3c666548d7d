#pragma once

#include <cstdarg>

#include "hostsdk/class_desc.h"
#include "hostsdk/reference_target.h"

class INode;
class IParamMap2;
class ParamMap2UserDlgProc;

typedef short ParamID;
typedef int StringResID;

// Parameter types.
enum ParamType2 {
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_BOOL = 4,
    TYPE_WORLD = 6,
    TYPE_INODE = 17,
};

// Control types of p_ui.
enum ControlType2 {
    TYPE_SPINNER = 0,
    TYPE_RADIO = 1,
    TYPE_SINGLECHEKBOX = 2,
    TYPE_PICKNODEBUTTON = 5,
};

enum EditSpinnerType {
    EDITTYPE_INT = 1,
    EDITTYPE_FLOAT = 2,
    EDITTYPE_UNIVERSE = 3,
    EDITTYPE_POS_INT = 4,
    EDITTYPE_POS_FLOAT = 5,
};

// Block flags.
constexpr USHORT P_AUTO_CONSTRUCT = 0x2;
constexpr USHORT P_AUTO_UI = 0x4;

// Parameter flags.
constexpr int P_ANIMATABLE = 0x1;
constexpr int P_OWNERS_REF = 0x200;
constexpr int P_NO_AUTO_LABELS = 0x2000;

// Tags of a parameter's definition. Their values lie far from any parameter id, so a
// definition that has lost its place is told apart from a well-formed one.
enum ParamTag : int {
    p_end = 0x7A510000,
    p_default,
    p_range,
    p_ui,
    p_sclassID,
    p_classID,
    p_refno,
    p_accessor,
    p_validator,
};

// A parameter's value, as an accessor sees it.
struct PB2Value {
    union {
        float f;
        int i;
        INode* n;
        ReferenceTarget* r;
    };
};

// Called by a parameter block after one of its values has been set.
class HOSTSDK_API PBAccessor {
public:
    virtual ~PBAccessor() = default;
    virtual void Set(PB2Value& /*v*/, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/,
                     TimeValue /*t*/) {}
    virtual void DeleteThis() {}
};

// Says which values a parameter's controls may offer: a pick-node button offers only the nodes
// (v.n) it accepts.
class HOSTSDK_API PBValidator {
public:
    virtual ~PBValidator() = default;
    virtual BOOL Validate(PB2Value& v) = 0;
    virtual void DeleteThis() {}
};

// One parameter of a block descriptor, as its definition gave it.
struct ParamDef {
    ParamID id = -1;
    const char* int_name = nullptr;
    ParamType2 type = TYPE_FLOAT;
    int flags = 0;
    StringResID local_name = 0;
    PB2Value def{};
    bool has_range = false;
    PB2Value range_low{}, range_high{};
    bool has_ui = false;
    ControlType2 ctrl_type = TYPE_SPINNER;
    EditSpinnerType spin_type = EDITTYPE_FLOAT;
    int ctrl_count = 0;
    int ctrl_ids[8] = {};
    float spin_scale = 0.0f;
    SClass_ID sclassID = 0;
    bool has_classID = false;
    Class_ID classID;
    int refno = -1;
    PBAccessor* accessor = nullptr;
    PBValidator* validator = nullptr;
};

// A parameter block's definition, in the host's tag-list form:
//   id, internal name, local name, class descriptor, block flags,
//   [reference number]                                   with P_AUTO_CONSTRUCT
//   [dialog id, title id, test flags, rollup flags, dlg proc]   with P_AUTO_UI
//   then per parameter: id, internal name, type, flags, local name, tags..., p_end
//   and a final p_end.
// The definition is checked as it is read; the host refuses a class whose descriptor holds a
// malformed definition, with the message of ValidationError.
class HOSTSDK_API ParamBlockDesc2 {
public:
    ParamBlockDesc2(BlockID id, const char* int_name, StringResID local_name, ClassDesc2* cd,
                    int flags, ...);
    ~ParamBlockDesc2();
    ParamBlockDesc2(const ParamBlockDesc2&) = delete;
    ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

    BlockID ID = 0;
    const char* int_name = nullptr;
    StringResID local_name = 0;
    ClassDesc2* cd = nullptr;
    USHORT flags = 0;
    int ref_no = -1;
    int dlg_template = 0;
    StringResID title = 0;
    int test_flags = 0;
    int rollup_flags = 0;
    ParamMap2UserDlgProc* dlgProc = nullptr;

    int Count() const { return paramCount; }
    const ParamDef& GetParamDef(int index) const { return params[index]; }
    // Index of parameter id in the definition, or -1.
    int IDtoIndex(ParamID id) const;
    // Why the definition is malformed; null when it is sound.
    const char* ValidationError() const { return error.Length() ? error.data() : nullptr; }

    // Refreshes the open rollouts of blocks of this descriptor.
    void InvalidateUI();

    // The open rollout of map 0 while an owner of a block of this descriptor is being edited,
    // else null. Set by the host.
    IParamMap2* GetMap() { return map; }
    void SetMap(IParamMap2* m) { map = m; }
    // Gives the open rollout of map 0 a user dialog procedure: it is handed the block's owner
    // and the rollout's initialisation, and the rollout owns it from then on. With no rollout
    // open the procedure is released at once.
    void SetUserDlgProc(int mapID, ParamMap2UserDlgProc* proc);

private:
    void Read(va_list* ap);
    bool ReadParameter(ParamDef& p, va_list* ap);
    bool Fail(const ParamDef* p, const char* what);

    ParamDef* params = nullptr;
    int paramCount = 0;
    CStr error;
    IParamMap2* map = nullptr;
};

// A parameter block: the values of one owner's parameters, animated where the definition
// allows. Node parameters are references of the block, or with P_OWNERS_REF references of the
// owner. Each set calls the parameter's accessor and then notifies the block's dependents. A
// value outside the parameter's p_range is clamped to it; a node that cannot be referenced (it
// refers to the block's owner, so the reference would make a loop) is refused: SetValue returns
// FALSE and nothing changes.
class IParamBlock2 : public ReferenceTarget {
public:
    virtual BlockID ID() = 0;
    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual ReferenceMaker* GetOwner() = 0;

    // Each GetValue narrows ivalid to the validity of the value at t.
    virtual BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid,
                          int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, INode*& v, Interval& ivalid,
                          int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, INode* v, int tabIndex = 0) = 0;

    // Number of animation keys of a parameter (0 when it is not animated).
    virtual int GetKeyCount(ParamID id) = 0;
    // The open rollout that shows this block, or null.
    virtual IParamMap2* GetMap(int mapID = 0) = 0;

    float GetFloat(ParamID id, TimeValue t = 0) {
        float v = 0.0f;
        Interval valid = FOREVER;
        GetValue(id, t, v, valid);
        return v;
    }
    int GetInt(ParamID id, TimeValue t = 0) {
        int v = 0;
        Interval valid = FOREVER;
        GetValue(id, t, v, valid);
        return v;
    }
    INode* GetINode(ParamID id, TimeValue t = 0) {
        INode* v = nullptr;
        Interval valid = FOREVER;
        GetValue(id, t, v, valid);
        return v;
    }
};

// A new block of pbd's parameters with their defaults, owned by owner.
HOSTSDK_API IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pbd, ReferenceMaker* owner);
