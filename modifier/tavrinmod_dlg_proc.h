#pragma once

#include "core/host.h"

// The modifier rollout's own part: the About and Help image buttons and the banner; the
// parameter map does the rest.
class SkeletonPureModDlgProc : public ParamMap2UserDlgProc, public MaxHeapOperators {
public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    // Everything it does goes through the rollout and the plug-in: it keeps no modifier.
    void SetThing(ReferenceTarget*) override {}

private:
    INT_PTR Handle(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
