#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "channel_dump.h"
#include "host/automation/modal_responder.h"
#include "hostsdk/shape_object.h"
#include "mapping_meshes.h"
#include "modifier_support.h"

// Validities a mapped object is given before the modifier runs: the texture-map channel then
// ends as FOREVER when the modifier leaves it alone, and as (0, 50), the geometry's and the
// topology's in common, when it updates it.
const Interval kGeomValid(0, 100);
const Interval kTopoValid(-50, 50);
const Interval kUpdatedTexmap(0, 50);

inline void GiveKnownValidity(Object* obj) {
    auto* deformable = static_cast<DeformableObject*>(obj);
    deformable->SetChannelValidity(GEOM_CHAN_NUM, kGeomValid);
    deformable->SetChannelValidity(TOPO_CHAN_NUM, kTopoValid);
    deformable->SetChannelValidity(TEXMAP_CHAN_NUM, FOREVER);
}

inline ::testing::AssertionResult TexmapValidityIs(Object* obj, const Interval& expected) {
    const Interval v = obj->ChannelValidity(0, TEXMAP_CHAN_NUM);
    if (v == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "texture-map validity (" << v.Start() << ", " << v.End() << "), expected ("
           << expected.Start() << ", " << expected.End() << ")";
}

// A 1 x 1 x 1 frame at the origin on its node, and a modifier that picks it.
class MapChannelTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        frame->SetWidth(0, 1.0f);
        frame->SetLength(0, 1.0f);
        frame->SetHeight(0, 1.0f);
        frameNode = core()->CreateObjectNode(frame);
        mod = NewModifier();
        ASSERT_NE(mod, nullptr);
        PickFrame(frameNode);
    }
    void TearDown() override {
        mod->DeleteMe();
        SceneTest::TearDown();
    }

    void PickFrame(INode* node) { mod->pblock->SetValue(uvw_frame, 0, node); }
    void UseMapChannel(int channel) {
        mod->pblock->SetValue(uvw_type, 0, 0);
        mod->pblock->SetValue(uvw_channel, 0, channel);
    }
    void UseVertexColour() { mod->pblock->SetValue(uvw_type, 0, 1); }

    // The frame's picked mesh: an unwrapped copy on a node of its own.
    INode* PickMesh(Object* mesh) {
        INode* node = core()->CreateObjectNode(mesh);
        frame->SetUVWMesh(0, node);
        return node;
    }

    // The object to be mapped, on a node that owns it, with known channel validities.
    template <class T>
    T* Target(T* obj) {
        targetNode = core()->CreateObjectNode(obj);
        GiveKnownValidity(obj);
        return obj;
    }

    // One call of ModifyObject on the object itself, as the host makes it.
    void Apply(Object* obj, TimeValue t = 0) {
        ObjectState os(obj);
        ModContext mc;
        mod->ModifyObject(t, mc, &os, targetNode);
        EXPECT_EQ(os.obj, obj) << "the object is changed in place";
    }

    // Apply that must write nothing and release all it took from the heap.
    void ApplyWritingNothing(Object* obj) {
        const std::string before = DumpChannels(obj);
        const size_t blocks = HostHeapLiveBlocks();
        Apply(obj);
        EXPECT_EQ(DumpChannels(obj), before);
        EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "the lists are released";
    }

    TavrinFrame* frame = nullptr;
    INode* frameNode = nullptr;
    TavrinModifier* mod = nullptr;
    INode* targetNode = nullptr;
};

// The picked meshes, over PickedPositions().
inline TriObject* PickedTriangles() {
    return NewTriObject(PickedPositions(), {{0, 1, 2}, {0, 2, 3}, {2, 5, 4}});
}
inline PolyObject* PickedPolygons() {
    return NewPolyObject(PickedPositions(), {{0, 1, 2, 3}, {1, 4, 2}, {0, 4, 2, 5, 3}});
}
// A quadrilateral and a triangular patch whose unused fourth corner holds 5.
inline PatchObject* PickedPatches() {
    return NewPatchMesh(PickedPositions(), {{0, 1, 2, 3}, {1, 4, 2}}, 5);
}

// Mapped objects with as many faces as the picked meshes above, on vertices of their own and
// with corners in another order, so that a mapping taken from their own geometry would differ.
inline TriObject* TargetTriangles(int faces = 3) {
    std::vector<std::array<int, 3>> all = {{{1, 2, 0}}, {{2, 3, 1}}, {{3, 4, 2}}, {{0, 4, 1}}};
    all.resize(static_cast<size_t>(faces));
    return NewTriObject(TargetPositions(5), all);
}
inline PolyObject* TargetPolygons(const std::vector<Corners>& faces = {
                                      {1, 2, 3, 0}, {4, 2, 1}, {6, 5, 4, 3, 0}}) {
    return NewPolyObject(TargetPositions(7), faces);
}
inline PatchObject* TargetPatches(const std::vector<Corners>& patches = {{1, 2, 3, 0}, {4, 2, 1}}) {
    return NewPatchMesh(TargetPositions(5), patches);
}

// Each record's corners as the picked meshes above give them.
inline const std::vector<Corners>& PolygonCorners() {
    static const std::vector<Corners> corners = {{0, 1, 2, 3}, {1, 4, 2}, {0, 4, 2, 5, 3}};
    return corners;
}
inline const std::vector<Corners>& TriangleCorners() {
    static const std::vector<Corners> corners = {{0, 1, 2}, {0, 2, 3}, {2, 5, 4}};
    return corners;
}
inline const std::vector<Corners>& PatchCorners() {
    static const std::vector<Corners> corners = {{0, 1, 2, 3}, {1, 4, 2, 5}};
    return corners;
}

inline void ExpectUVWs(const UVVert* verts, int count, const std::vector<Point3>& expected) {
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(verts[i].x, expected[i].x) << "vertex " << i;
        EXPECT_FLOAT_EQ(verts[i].y, expected[i].y) << "vertex " << i;
        EXPECT_FLOAT_EQ(verts[i].z, expected[i].z) << "vertex " << i;
    }
}

inline Corners FirstThree(const Corners& c) {
    return Corners(c.begin(), c.begin() + 3);
}

inline Corners TVFaceCorners(const TVFace& f) {
    return {static_cast<int>(f.t[0]), static_cast<int>(f.t[1]), static_cast<int>(f.t[2])};
}

inline Corners MapFaceCorners(const MNMapFace& f) {
    return Corners(f.tv, f.tv + f.deg);
}

// A record of each kind of modal the mismatch box must be.
inline void ExpectMismatchBox(const automation::ModalRecord& box) {
    EXPECT_EQ(box.kind, automation::ModalKind::MessageBox);
    EXPECT_EQ(box.caption, "REMOVE");
    EXPECT_EQ(box.text, "Poly Objects Mismatch");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box.owner, GetCOREInterface()->GetMAXHWnd());
}
