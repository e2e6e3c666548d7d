#pragma once

#include "hostsdk/param_block.h"

// A rollout of the command panel that shows one parameter block: the plug-in's dialog
// template (the template id of the block descriptor's rollout, from the class descriptor's
// HInstance) made by the dialog manager as a child of the command panel, under a title bar
// with the descriptor's title string. The map binds the controls the block's definitions name:
// CustEdit and SpinnerControl pairs to float and int parameters (with their range, step and
// default, which a right click on the spinner restores), radio buttons and check boxes to int
// parameters, pick-node buttons to node parameters (labelled with the node's name unless
// P_NO_AUTO_LABELS; the template's text while no node is set). A change in a control sets the
// parameter at the current time through SetValue; Invalidate shows the block's values again.
// A template that cannot be loaded gives a rollout that says so.
class IParamMap2 {
public:
    virtual ~IParamMap2() = default;
    virtual HWND GetHWnd() = 0;
    virtual IParamBlock2* GetParamBlock() = 0;
    virtual ParamBlockDesc2* GetDesc() = 0;
    // Shows the block's values at the current time; the user procedure's Update runs.
    virtual void Invalidate() = 0;
    // The same at time t; the host calls it when the time changes.
    virtual void UpdateUI(TimeValue t) = 0;
    // The map owns its user procedure: a new one replaces (and releases) the old one, is handed
    // the block's owner and gets WM_INITDIALOG; the map releases it through DeleteThis when it
    // closes.
    virtual void SetUserDlgProc(ParamMap2UserDlgProc* proc) = 0;
    virtual ParamMap2UserDlgProc* GetUserDlgProc() = 0;
};

// What a plug-in adds to an automatic rollout: it gets every message of the rollout window,
// WM_INITDIALOG after the map has set the controls up.
class HOSTSDK_API ParamMap2UserDlgProc {
public:
    virtual ~ParamMap2UserDlgProc() = default;
    virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                            LPARAM lParam) = 0;
    virtual void DeleteThis() = 0;
    virtual void SetThing(ReferenceTarget*) {}
    virtual void Update(TimeValue t, Interval&, IParamMap2*) { Update(t); }
    virtual void Update(TimeValue) {}
    virtual void SetParamBlock(IParamBlock2*) {}
};
