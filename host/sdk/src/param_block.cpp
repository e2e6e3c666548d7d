/*
 * Holds the values of a parameter block, one slot per parameter in the order of its descriptor. A
 * number lives in its slot, as a constant or as keys over time; a node lives in a reference of the
 * block or of its owner. Setting a value checks its type, clamps it to the range if there is one,
 * stores it and then goes through Changed, which tells the accessor first and the dependents
 * after. Reading a keyed value also narrows the caller's validity interval.
 */
#include "hostsdk/param_block.h"

#include <algorithm>
#include <vector>

#include "hostsdk/core_interface.h"
#include "hostsdk/inode.h"
#include "hostsdk/param_map.h"
#include "param_block_io.h"

namespace {

// Linear keys are enough for this host: values between keys are interpolated, values outside
// them hold the nearest key's value.
struct Key {
    TimeValue t;
    float v;
};

struct Slot {
    // For a float with keys, GetValue reads the keys and not this constant.
    PB2Value value{};
    // SetKeyed keeps these in ascending time with no time twice, and ValueAt and ValidityAt depend
    // on that order.
    std::vector<Key> keys;
    int ownRef = -1;  // the block's own reference that holds a node value, or -1
};

class ParamBlock2 : public IParamBlock2 {
public:
    // Node parameters that the owner does not hold are numbered in turn: for a float, a node, a
    // node held by the owner and another node, ownRef becomes -1, 0, -1, 1. The numbering follows
    // from the descriptor alone, so two blocks with the same descriptor agree on it.
    ParamBlock2(ParamBlockDesc2* pbd, ReferenceMaker* owner) : desc(pbd), owner(owner) {
        slots.resize(pbd->Count());
        for (int i = 0; i < pbd->Count(); ++i) {
            const ParamDef& p = pbd->GetParamDef(i);
            slots[i].value = p.def;
            if (p.type == TYPE_INODE) {
                slots[i].value.n = nullptr;
                if (!(p.flags & P_OWNERS_REF)) {
                    slots[i].ownRef = static_cast<int>(nodeRefs.size());
                    nodeRefs.push_back(nullptr);
                }
            }
        }
    }

    // from IParamBlock2
    BlockID ID() override { return desc->ID; }
    ParamBlockDesc2* GetDesc() override { return desc; }
    ReferenceMaker* GetOwner() override { return owner; }

    // On FALSE neither the value nor the interval is touched. A constant leaves the interval as it
    // was, and a keyed value intersects it with the span where the result holds.
    BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || !(p->type == TYPE_FLOAT || p->type == TYPE_WORLD)) return FALSE;
        // Find has already turned down an unknown id, so the index cannot be negative here.
        const Slot& s = slots[Index(id)];
        if (s.keys.empty()) {
            v = s.value.f;
            return TRUE;
        }
        v = ValueAt(s.keys, t);
        ivalid &= ValidityAt(s.keys, t);
        return TRUE;
    }

    BOOL GetValue(ParamID id, TimeValue, int& v, Interval&, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || !(p->type == TYPE_INT || p->type == TYPE_BOOL)) return FALSE;
        v = slots[Index(id)].value.i;
        return TRUE;
    }

    BOOL GetValue(ParamID id, TimeValue, INode*& v, Interval&, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || p->type != TYPE_INODE) return FALSE;
        v = NodeOf(*p, slots[Index(id)]);
        return TRUE;
    }

    BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || !(p->type == TYPE_FLOAT || p->type == TYPE_WORLD)) return FALSE;
        Slot& s = slots[Index(id)];
        if (p->has_range) {
            // No number lies in a range: NaN is refused; anything else is clamped.
            if (v != v) return FALSE;
            // With a range of 0 to 10, 12 is stored as 10 and -3 as 0; the accessor gets the
            // clamped value too.
            v = std::min(std::max(v, p->range_low.f), p->range_high.f);
        }
        // Once there are keys, a new value must go through them even outside animate mode, since
        // GetValue would not see a change to the constant.
        if ((p->flags & P_ANIMATABLE) && (Animating() || !s.keys.empty()))
            SetKeyed(s, t, v);
        else
            s.value.f = v;
        PB2Value pv;
        pv.f = v;
        return Changed(*p, pv, t);
    }

    // Integers and booleans are not keyed: the time is only passed on to the accessor.
    BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || !(p->type == TYPE_INT || p->type == TYPE_BOOL)) return FALSE;
        if (p->has_range) v = std::min(std::max(v, p->range_low.i), p->range_high.i);
        slots[Index(id)].value.i = v;
        PB2Value pv;
        pv.i = v;
        return Changed(*p, pv, t);
    }

    // The slot's own value is not written. The node is set as a reference, on the owner under the
    // parameter's refno or on this block under ownRef, and NodeOf reads it back from the same
    // place.
    BOOL SetValue(ParamID id, TimeValue t, INode* v, int tabIndex) override {
        const ParamDef* p = Find(id, tabIndex);
        if (!p || p->type != TYPE_INODE) return FALSE;
        const Slot& s = slots[Index(id)];
        // Nodes belong to the scene: dropping one from a parameter never deletes it.
        ReferenceTarget* node = v;
        // A refused reference (a loop) leaves the value, the accessor and the dependents alone.
        if (p->flags & P_OWNERS_REF) {
            if (!owner || owner->ReplaceReference(p->refno, node, FALSE) != REF_SUCCEED)
                return FALSE;
        } else if (ReplaceReference(s.ownRef, node, FALSE) != REF_SUCCEED) {
            return FALSE;
        }
        PB2Value pv;
        pv.n = v;
        return Changed(*p, pv, t);
    }

    // The descriptor is shared between blocks, so its open map counts only when it shows this one.
    IParamMap2* GetMap(int mapID) override {
        IParamMap2* open = desc->GetMap();
        return mapID == 0 && open && open->GetParamBlock() == this ? open : nullptr;
    }

    int GetKeyCount(ParamID id) override {
        const int i = Index(id);
        return i < 0 ? 0 : static_cast<int>(slots[i].keys.size());
    }

    // from ReferenceMaker
    int NumRefs() override { return static_cast<int>(nodeRefs.size()); }
    RefTargetHandle GetReference(int i) override {
        return i >= 0 && i < NumRefs() ? nodeRefs[i] : nullptr;
    }
    void SetReference(int i, RefTargetHandle target) override {
        if (i >= 0 && i < NumRefs()) nodeRefs[i] = static_cast<INode*>(target);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }

    // from ReferenceTarget
    void RefAdded(RefMakerHandle maker) override {
        // A clone is made without an owner and takes the first maker that refers to it; later ones
        // do not replace it.
        if (!owner) owner = maker;
    }
    // Null when memory runs out: no exception leaves the host.
    RefTargetHandle Clone(RemapDir& remap) override {
        // Declared outside the try so that the handler can delete a half-filled copy. If the
        // construction itself failed it is still null, and deleting null does nothing.
        ParamBlock2* copy = nullptr;
        try {
            copy = new ParamBlock2(desc, nullptr);
            for (size_t i = 0; i < slots.size(); ++i) {
                copy->slots[i].value = slots[i].value;
                copy->slots[i].keys = slots[i].keys;
            }
        } catch (const std::bad_alloc&) {
            delete copy;
            return nullptr;
        }
        for (int i = 0; i < NumRefs(); ++i) {
            RefTargetHandle node = GetReference(i);
            RefTargetHandle mapped = node ? remap.FindMapping(node) : nullptr;
            // A node that was cloned along is replaced by its clone; any other is shared by both
            // blocks. Nodes held by the owner are not handled here.
            copy->ReplaceReference(i, mapped ? mapped : node, FALSE);
        }
        return copy;
    }

    // from ReferenceMaker: values and keys in a scene file (param_block_io.cpp)
    IOResult Save(ISave* isave) override {
        std::vector<ParamValues> values(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            values[i].value = slots[i].value;
            for (const Key& k : slots[i].keys) values[i].keys.push_back({k.t, k.v});
        }
        return SaveParamBlock(isave, *desc, values);
    }
    // The file is read into a separate list that starts with the present values, and the slots
    // change only after success. Slots are written directly, without calling accessors or
    // notifying dependents.
    IOResult Load(ILoad* iload) override {
        std::vector<ParamValues> values(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) values[i].value = slots[i].value;
        if (LoadParamBlock(iload, *desc, values) != IO_OK) return IO_ERROR;
        for (size_t i = 0; i < slots.size(); ++i) {
            // Node values live in references, so the slot has nothing to take over.
            if (desc->GetParamDef(static_cast<int>(i)).type == TYPE_INODE) continue;
            slots[i].value = values[i].value;
            slots[i].keys.clear();
            for (const ParamKeyValue& k : values[i].keys) slots[i].keys.push_back(Key{k.t, k.v});
        }
        return IO_OK;
    }

    // from Animatable
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    void GetClassName(CStr& s) override { s = "ParamBlock2"; }

private:
    int Index(ParamID id) const { return desc->IDtoIndex(id); }

    // Null for an unknown id or a tab index other than 0, which is how the getters and setters
    // refuse both.
    const ParamDef* Find(ParamID id, int tabIndex) const {
        const int i = Index(id);
        if (i < 0 || tabIndex != 0) return nullptr;
        return &desc->GetParamDef(i);
    }

    INode* NodeOf(const ParamDef& p, const Slot& s) {
        if (p.flags & P_OWNERS_REF)
            return owner ? static_cast<INode*>(owner->GetReference(p.refno)) : nullptr;
        return nodeRefs[s.ownRef];
    }

    // Needs at least one key. With 10 at time 0 and 30 at time 100, time 25 gives u = 0.25 and the
    // value 15.
    static float ValueAt(const std::vector<Key>& keys, TimeValue t) {
        if (t <= keys.front().t) return keys.front().v;
        if (t >= keys.back().t) return keys.back().v;
        // Finds the first key later than t. The two tests above ensure that there is one and that
        // another precedes it, so prev exists and the division is not by zero.
        auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](TimeValue time, const Key& k) { return time < k.t; });
        auto prev = next - 1;
        const float u = static_cast<float>(t - prev->t) / static_cast<float>(next->t - prev->t);
        return prev->v + (next->v - prev->v) * u;
    }

    // With keys at 0 and 100, time -5 is valid up to 0 and time 120 from 100 on, but time 25 only
    // at that instant, as the value may change from one time to the next.
    static Interval ValidityAt(const std::vector<Key>& keys, TimeValue t) {
        if (keys.size() == 1) return FOREVER;
        if (t <= keys.front().t) return Interval(TIME_NegInfinity, keys.front().t);
        if (t >= keys.back().t) return Interval(keys.back().t, TIME_PosInfinity);
        return Interval(t, t);
    }

    // Animate mode sets a key at t (the first key away from 0 also keeps the old value at 0).
    // An animated value set outside animate mode changes the key at t, or else shifts the
    // whole curve by the difference.
    static void SetKeyed(Slot& s, TimeValue t, float v) {
        auto at =
            std::find_if(s.keys.begin(), s.keys.end(), [t](const Key& k) { return k.t == t; });
        if (at != s.keys.end()) {
            at->v = v;
            return;
        }
        // SetValue comes here outside animate mode only when there are keys, as ValueAt needs.
        // With 10 at 0 and 30 at 100, setting 20 at time 25, where the curve is 15, adds 5 to both
        // keys: 15 and 35.
        if (!Animating()) {
            const float delta = v - ValueAt(s.keys, t);
            for (Key& k : s.keys) k.v += delta;
            return;
        }
        // A constant 2 first animated to 8 at time 50 becomes the keys 2 at 0 and 8 at 50. Without
        // the key at 0, the value would be 8 at all times.
        if (s.keys.empty() && t != 0) s.keys.push_back(Key{0, s.value.f});
        const Key k{t, v};
        // Inserting at the sorted place keeps the time order, also for a time before 0.
        s.keys.insert(std::upper_bound(s.keys.begin(), s.keys.end(), k,
                                       [](const Key& a, const Key& b) { return a.t < b.t; }),
                      k);
    }

    // Called after the value is stored. The accessor gets a local copy, so writing to it does not
    // alter the slot, and it runs before the dependents hear of the change.
    BOOL Changed(const ParamDef& p, PB2Value& v, TimeValue t) {
        if (p.accessor) p.accessor->Set(v, owner, p.id, 0, t);
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        return TRUE;
    }

    ParamBlockDesc2* desc;
    // Null in a clone until RefAdded sets it; node parameters held by the owner read as null until
    // then.
    ReferenceMaker* owner;
    std::vector<Slot> slots;
    // Indexed by Slot::ownRef, and also the block's references as NumRefs and GetReference report
    // them.
    std::vector<INode*> nodeRefs;
};

}  // namespace

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pbd, ReferenceMaker* owner) {
    // The constructor reads the descriptor at once, so a missing or invalid one must be turned
    // away first.
    if (!pbd || pbd->ValidationError()) return nullptr;
    // Null when memory runs out, as for any block the host cannot make.
    try {
        return new ParamBlock2(pbd, owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
