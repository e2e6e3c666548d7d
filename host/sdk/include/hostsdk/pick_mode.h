#pragma once

#include "hostsdk/inode.h"
#include "hostsdk/tab.h"

// The host's pick mode: while it is on, the node the user picks (with a click in a view, or
// through PickNode) goes to the mode's callback instead of changing the selection. One mode is
// on at a time; Escape or a right click in the command panel leaves it.
class HOSTSDK_API PickModeCallback {
public:
    virtual ~PickModeCallback() = default;
    // TRUE when node may be picked; the host offers only such nodes.
    virtual BOOL Filter(INode* node) = 0;
    // Takes a node that passed Filter: TRUE when it was taken, which ends pick mode.
    virtual BOOL Pick(INode* node) = 0;
    virtual void EnterMode() {}
    virtual void ExitMode() {}
};

// Enters pick mode with callback; a mode already on is left first.
HOSTSDK_API void SetPickMode(PickModeCallback* callback);
// Leaves pick mode, changing nothing else. Nothing happens when it is off.
HOSTSDK_API void ClearPickMode();
// The callback of the mode that is on, or null.
HOSTSDK_API PickModeCallback* GetCurPickMode();
// The scene nodes the mode offers, in scene order; none when pick mode is off.
HOSTSDK_API void GetPickableNodes(Tab<INode*>& nodes);
// Picks node as a click on it would: FALSE, changing nothing, when pick mode is off, the node is
// not offered or the mode does not take it.
HOSTSDK_API BOOL PickNode(INode* node);
