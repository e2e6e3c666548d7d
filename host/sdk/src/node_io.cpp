/*
 * Converts a node to and from its record in the scene file. Transforms and flags are copied field
 * by field, while children are stored as object numbers and linked again through AttachChild. Of
 * the modifier stack only the length is kept here: Load makes that many empty slots and does not
 * fill them.
 */
#include "hostsdk/inode.h"
#include "scene_streams.h"
#include "scenefile/scene_records.h"

namespace {

// Rows are packed three floats each, so row 3, column 1 lands at index 10. Four rows take 12
// floats, three take 9.
void RowsOut(const Matrix3& m, float* to, int rows) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) to[3 * r + c] = m[r][c];
}

Matrix3 RowsIn(const float* from, int rows) {
    Matrix3 m;
    // With three rows given, as for the offset rotation, the translation row stays zero.
    m.Zero();
    for (int r = 0; r < rows; ++r)
        m.SetRow(r, Point3(from[3 * r], from[3 * r + 1], from[3 * r + 2]));
    return m;
}

}  // namespace

IOResult INode::Save(ISave* isave) {
    scenefile::NodeRecord node;
    node.name = name.data();
    RowsOut(tm, node.tm, 4);
    node.offsetPos[0] = offsetPos.x;
    node.offsetPos[1] = offsetPos.y;
    node.offsetPos[2] = offsetPos.z;
    RowsOut(offsetRot, node.offsetRot, 3);
    node.offsetScale[0] = offsetScale.x;
    node.offsetScale[1] = offsetScale.y;
    node.offsetScale[2] = offsetScale.z;
    node.wireColor = wireColor;
    node.state = (selected ? scenefile::kNodeSelected : 0) | (frozen ? scenefile::kNodeFrozen : 0) |
                 (hidden ? scenefile::kNodeHidden : 0);
    node.modifierCount = static_cast<uint32_t>(modifiers.Count());
    for (int i = 0; i < children.Count(); ++i) {
        const int number = isave->GetObjectIndex(children[i]);
        // A child without a number cannot be named in the file, so the save fails before the
        // record is written.
        if (number < 0) return IO_ERROR;
        node.children.push_back(number);
    }
    scenefile::WriteNodeRecord(WriterOf(isave), node);
    return IO_OK;
}

// The file's structure checks have made sure that the stack matches the node's references and
// that the children are nodes of the file, each with one parent and in no loop.
IOResult INode::Load(ILoad* iload) {
    scenefile::NodeRecord node;
    if (!scenefile::ReadNodeRecord(ReaderOf(iload), node)) return IO_ERROR;
    name = node.name.c_str();
    tm = RowsIn(node.tm, 4);
    offsetPos = Point3(node.offsetPos[0], node.offsetPos[1], node.offsetPos[2]);
    offsetRot = RowsIn(node.offsetRot, 3);
    offsetScale = Point3(node.offsetScale[0], node.offsetScale[1], node.offsetScale[2]);
    wireColor = node.wireColor;
    selected = (node.state & scenefile::kNodeSelected) ? 1 : 0;
    frozen = (node.state & scenefile::kNodeFrozen) ? 1 : 0;
    hidden = (node.state & scenefile::kNodeHidden) ? 1 : 0;
    Modifier* none = nullptr;
    modifiers.ZeroCount();
    for (uint32_t i = 0; i < node.modifierCount; ++i) modifiers.Append(1, &none, 4);
    for (int32_t number : node.children) {
        ReferenceTarget* child = iload->GetObjectAt(number);
        // The class is tested before the cast, and AttachChild then turns down a child that would
        // close a loop.
        if (!child || child->SuperClassID() != BASENODE_CLASS_ID ||
            !AttachChild(static_cast<INode*>(child)))
            return iload->Refuse("a child of the node is no node it can take");
    }
    return IO_OK;
}
