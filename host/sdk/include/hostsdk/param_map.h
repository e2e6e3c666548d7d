#pragma once

#include "hostsdk/param_block.h"

// A rollout of the command panel that shows one parameter block. This host's rollouts are real
// child windows of the command panel; they do not yet build their controls from the plug-in's
// dialog template, so a rollout holds only what its user dialog procedure puts in it.
class IParamMap2 {
public:
    virtual ~IParamMap2() = default;
    virtual HWND GetHWnd() = 0;
    virtual IParamBlock2* GetParamBlock() = 0;
    virtual ParamBlockDesc2* GetDesc() = 0;
};

// What a plug-in adds to an automatic rollout: it gets the rollout window's messages.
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
