#pragma once

#include <vector>

#include "frame/tavrin_object.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"

// The corners of one record of the lists.
inline std::vector<int> IndicesOf(const UVWLists& lists, int face) {
    const UVWFace& f = lists.faces[face];
    return std::vector<int>(f.indices, f.indices + f.degree);
}

// A scene with a frame made through its class descriptor, as the host makes one, on a node.
class FrameScene : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        ASSERT_NE(frame, nullptr);
        frameNode = core()->CreateObjectNode(frame);
    }

    void SetSize(float width, float length, float height) {
        frame->SetWidth(0, width);
        frame->SetLength(0, length);
        frame->SetHeight(0, height);
    }

    // A new node for obj, picked as the frame's mesh.
    INode* Pick(Object* obj) {
        INode* node = core()->CreateObjectNode(obj);
        frame->SetUVWMesh(0, node);
        return node;
    }

    // GetUVWs as the callers make it: the frame node's transform after space warps.
    void Extract(UVWLists& lists, TimeValue t = 0) {
        frame->GetUVWs(lists.verts, lists.faces, frameNode->GetObjTMAfterWSM(t), t);
    }

    std::vector<int> MatIDs(TimeValue t = 0) {
        Tab<int> ids;
        frame->GetMatIDs(ids, t);
        std::vector<int> out(ids.Count());
        for (int i = 0; i < ids.Count(); ++i) out[i] = ids[i];
        ids.Init();
        return out;
    }

    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
};
