#pragma once

#include "core/host.h"

// What both plug-ins' rollout procedures do alike: the About and Help image buttons get their
// images as the rollout opens, the Help button opens the help page, and no exception goes back
// to the window system. Each plug-in's procedure answers the rest.
class RolloutDlgProc : public ParamMap2UserDlgProc, public MaxHeapOperators {
public:
    RolloutDlgProc(int aboutButton, int helpButton)
        : aboutButton(aboutButton), helpButton(helpButton) {}

    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) final;

protected:
    // The rollout opens; its image buttons get their images after this.
    virtual void InitDialog(HWND) {}
    // The rollout is being destroyed.
    virtual void Destroy(HWND) {}
    // A command of any control but the Help button.
    virtual void Command(HWND hWnd, int id) = 0;

private:
    int aboutButton, helpButton;
};
