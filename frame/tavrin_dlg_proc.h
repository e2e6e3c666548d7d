#pragma once

#include "core/host.h"

class TavrinObject;

// The frame rollout's own part: the letter-spaced title, the pick button's first label, the
// About and Help image buttons, and the Save and Load commands, with the rollout window as the
// owner of their dialogs.
class TavrinDlgProc : public ParamMap2UserDlgProc, public MaxHeapOperators {
public:
    explicit TavrinDlgProc(TavrinObject* frame) : frame(frame) {}

    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    void SetThing(ReferenceTarget* m) override;

private:
    INT_PTR Handle(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void InitDialog(HWND hWnd);

    TavrinObject* frame;
};
