#include "hostsdk/inode.h"

INode::INode() = default;
INode::~INode() = default;

Matrix3 INode::GetNodeTM(TimeValue, Interval*) { return tm; }

void INode::SetNodeTM(TimeValue, const Matrix3& m) {
    tm = m;
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

RefTargetHandle INode::GetReference(int i) { return i == 0 ? object : nullptr; }

void INode::SetReference(int i, RefTargetHandle target) {
    if (i == 0) object = static_cast<Object*>(target);
}

RefResult INode::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage) {
    return REF_SUCCEED;
}
