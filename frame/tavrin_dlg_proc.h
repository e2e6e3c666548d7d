#pragma once

#include "core/host.h"

class TavrinObject;

// The frame rollout's own part: it runs the Save and Load commands from their buttons, with the
// rollout window as the owner of their dialogs.
class TavrinDlgProc : public ParamMap2UserDlgProc, public MaxHeapOperators {
public:
    explicit TavrinDlgProc(TavrinObject* frame) : frame(frame) {}

    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    void SetThing(ReferenceTarget* m) override;

private:
    TavrinObject* frame;
};
