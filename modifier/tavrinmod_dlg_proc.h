#pragma once

#include "core/rollout_dlg_proc.h"

// The modifier rollout's own part: the About and Help image buttons and the banner; the
// parameter map does the rest.
class SkeletonPureModDlgProc : public RolloutDlgProc {
public:
    SkeletonPureModDlgProc();

    void DeleteThis() override { delete this; }
    // Everything it does goes through the rollout and the plug-in: it keeps no modifier.
    void SetThing(ReferenceTarget*) override {}

private:
    void Destroy(HWND hWnd) override;
    void Command(HWND hWnd, int id) override;
};
