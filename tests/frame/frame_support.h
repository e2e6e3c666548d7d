#pragma once

#include <vector>

#include "frame/tavrin_object.h"
#include "tests/support/scene_fixture.h"

// A frame made through its class descriptor, as the host makes one.
inline TavrinObject* NewFrame() {
    return static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
}

// Refers to a target and records the messages it passes on, with the frame's state at the time.
class Watcher : public ReferenceTarget {
public:
    explicit Watcher(ReferenceTarget* target) { ReplaceReference(0, target); }
    ~Watcher() override { DeleteAllRefsFromMe(); }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return watched; }
    void SetReference(int, RefTargetHandle t) override { watched = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID& part, RefMessage m) override {
        TavrinObject* frame = static_cast<TavrinObject*>(watched);
        seen.push_back({m, part, frame ? frame->GetParamBlock(0) : nullptr,
                        frame ? frame->UVWMeshNode() : nullptr});
        return REF_SUCCEED;
    }
    int Changes() const {
        int n = 0;
        for (const Seen& s : seen) n += s.message == REFMSG_CHANGE;
        return n;
    }

    struct Seen {
        RefMessage message;
        PartID part;
        IParamBlock2* pblockThen;
        INode* meshNodeThen;
    };
    RefTargetHandle watched = nullptr;
    std::vector<Seen> seen;
};
