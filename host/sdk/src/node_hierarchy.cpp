/*
 * Keeps both sides of the node tree in step: a child's parent pointer and its place in that
 * parent's list change together.
 */
#include "hostsdk/inode.h"

INode* INode::GetChildNode(int i) {
    return i >= 0 && i < children.Count() ? children[i] : nullptr;
}

bool INode::AttachChild(INode* child) {
    if (!child) return false;
    // The walk begins at this node, so neither the node itself nor one of its ancestors can become
    // its child.
    for (INode* n = this; n; n = n->parent)
        if (n == child) return false;
    child->Detach();
    children.Append(1, &child, 4);
    child->parent = this;
    return true;
}

void INode::Detach() {
    if (!parent) return;
    Tab<INode*>& siblings = parent->children;
    for (int i = 0; i < siblings.Count(); ++i) {
        if (siblings[i] == this) {
            siblings.Delete(i, 1);
            break;
        }
    }
    parent = nullptr;
}
