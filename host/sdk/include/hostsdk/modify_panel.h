#pragma once

#include "hostsdk/inode.h"

// The Modify panel: the object or modifier of a node that the user edits in the command panel.
// Editing something else (or nothing) first ends the current editing with the edited thing's
// EndEditParams, then begins the new one's with BeginEditParams; both get the host's edit
// interface (GetEditInterface). While edited, a thing is kept alive by the panel; deleting its
// node, or the thing itself, ends the editing. The Modify page takes the command panel from the
// Create page: editing something aborts a creation in progress (see CreateMode).
class HOSTSDK_API ModifyPanel {
public:
    // Edits thing (the node's object or one of its modifiers); null ends the editing.
    static void Edit(INode* node, BaseObject* thing);
    static void Close() { Edit(nullptr, nullptr); }
    // What is being edited, and its node; null when nothing is.
    static BaseObject* Current();
    static INode* CurrentNode();
};
