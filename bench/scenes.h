#pragma once

#include <benchmark/benchmark.h>

#include "bench/grids.h"
#include "core/face_chunks.h"
#include "frame/tavrin_object.h"
#include "host/automation/plugins.h"
#include "modifier/tavrin_modifier.h"

// The scenes the benchmarks run in.

// A frame turned, scaled and moved, and a picked node moved with an object offset: what the
// frame's GetUVWs reads. It is the whole scene while it lives.
struct FrameScene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* picked = nullptr;

    explicit FrameScene(Object* source) {
        automation::ProjectPlugins();
        ResetScene();
        Interface* core = GetCOREInterface();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frameNode = core->CreateObjectNode(frame);
        Matrix3 frameTM(Point3(0, 2, 0), Point3(-2, 0, 0), Point3(0, 0, 2), Point3(10, 20, 5));
        frameNode->SetNodeTM(0, frameTM);
        frame->SetWidth(0, 12);
        frame->SetLength(0, 10);
        frame->SetHeight(0, 3);
        picked = core->CreateObjectNode(source);
        Matrix3 pickedTM = TransMatrix(Point3(0.1f, 0.2f, 0.3f));
        picked->SetNodeTM(0, pickedTM);
        picked->SetObjOffsetPos(Point3(0.7f, 0, 0));
        frame->SetUVWMesh(0, picked);
    }

    ~FrameScene() { ResetScene(); }
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;

    Matrix3 FrameTM() { return frameNode->GetObjTMAfterWSM(0); }
};

// A frame of 1 x 1 x 1, turned and moved; a picked mesh node moved too; and a node of a copy of
// the picked mesh whose stack holds the modifier. Several may live side by side: a program
// that makes one after another clears the scene between them (ResetScene).
struct MappedScene {
    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    INode* pickedNode = nullptr;
    INode* mappedNode = nullptr;
    TavrinModifier* mod = nullptr;

    MappedScene(Object* picked, Object* mapped) {
        automation::ProjectPlugins();
        Interface* ip = GetCOREInterface();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frame->SetWidth(0, 1.0f);
        frame->SetLength(0, 1.0f);
        frame->SetHeight(0, 1.0f);
        frameNode = ip->CreateObjectNode(frame);
        Matrix3 frameTM = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
        frameNode->SetNodeTM(0, frameTM);
        pickedNode = ip->CreateObjectNode(picked);
        Matrix3 pickedTM = TransMatrix(Point3(1, 2, 3));
        pickedNode->SetNodeTM(0, pickedTM);
        frame->SetUVWMesh(0, pickedNode);
        mod = static_cast<TavrinModifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
        mod->pblock->SetValue(uvw_frame, 0, frameNode);
        mappedNode = ip->CreateObjectNode(mapped);
        mappedNode->AddModifier(mod);
    }

    // The combined transform that takes the picked mesh's positions into the frame's space.
    Matrix3 PickedToFrame() {
        return pickedNode->GetObjTMAfterWSM(0) * Inverse(frameNode->GetObjTMAfterWSM(0));
    }

    // True when an evaluation wrote `verts` map vertices, one per picked vertex, into channel 1.
    bool Mapped(int verts) {
        Object* obj = mappedNode->EvalWorldState(0).obj;
        if (obj->IsSubClassOf(triObjectClassID))
            return static_cast<TriObject*>(obj)->mesh.getNumMapVerts(1) == verts;
        MNMesh& mm = static_cast<PolyObject*>(obj)->mm;
        return mm.MNum() > 1 && mm.M(1)->VNum() == verts;
    }

    // One evaluation from scratch: a change of the modifier drops the node's cached state.
    void Evaluate() {
        mod->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        benchmark::DoNotOptimize(mappedNode->EvalWorldState(0).obj);
    }
};

// What any mapping must do, the baseline of an evaluation: a UVW list of the positions through
// the combined transform into a frame of 1 x 1 x 1, and the corners copied into one contiguous
// array, both on the host heap and released after; in chunks on `threads` threads.
template <class Position, class Corners>
void MapBaseline(int nv, int nf, int degree, const Matrix3& tm, int threads, Position position,
                 Corners corners) {
    Tab<Point3> uvws;
    Tab<int> indices;
    uvws.SetCount(nv);
    indices.SetCount(nf * degree);
    Point3* out = uvws.Addr(0);
    ForEachChunk(nv, threads, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const Point3 q = position(i) * tm;
            out[i] = Point3(q.x + 0.5f, q.y + 0.5f, q.z);
        }
    });
    int* to = indices.Addr(0);
    ForEachChunk(nf, threads, [&](int first, int last) {
        for (int j = first; j < last; ++j) corners(j, to + j * degree);
    });
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
}
