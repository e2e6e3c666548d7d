#pragma once

#include "core/rollout_dlg_proc.h"

class TavrinObject;

// The frame rollout's own part: the letter-spaced title, the pick button's first label, the
// About and Help image buttons, and the Save and Load commands, with the rollout window as the
// owner of their dialogs.
class TavrinDlgProc : public RolloutDlgProc {
public:
    explicit TavrinDlgProc(TavrinObject* frame);

    void DeleteThis() override { delete this; }
    void SetThing(ReferenceTarget* m) override;

private:
    void InitDialog(HWND hWnd) override;
    void Command(HWND hWnd, int id) override;

    TavrinObject* frame;
};
