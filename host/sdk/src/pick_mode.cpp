/*
 * Keeps the one pick mode that is current and offers it scene nodes; its callback decides which
 * nodes it accepts and what a pick does.
 */
#include "hostsdk/pick_mode.h"

#include "hostsdk/core_interface.h"

namespace {

PickModeCallback* current = nullptr;

// Compares pointers only, so a node no longer in the scene is turned down before the callback sees
// it.
bool InScene(INode* node) {
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->NumSceneNodes(); ++i)
        if (ip->GetSceneNode(i) == node) return true;
    return false;
}

}  // namespace

void SetPickMode(PickModeCallback* callback) {
    ClearPickMode();
    current = callback;
    if (current) current->EnterMode();
}

void ClearPickMode() {
    PickModeCallback* leaving = current;
    // Cleared before ExitMode runs, so a callback that clears the mode again from there is not
    // called twice.
    current = nullptr;
    if (leaving) leaving->ExitMode();
}

PickModeCallback* GetCurPickMode() {
    return current;
}

void GetPickableNodes(Tab<INode*>& nodes) {
    nodes.ZeroCount();
    if (!current) return;
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->NumSceneNodes(); ++i) {
        INode* node = ip->GetSceneNode(i);
        if (node && current->Filter(node)) nodes.Append(1, &node, 8);
    }
}

BOOL PickNode(INode* node) {
    PickModeCallback* mode = current;
    if (!mode || !node || !InScene(node) || !mode->Filter(node) || !mode->Pick(node)) return FALSE;
    // The pick may have started another mode; only this one ends.
    if (current == mode) ClearPickMode();
    return TRUE;
}
