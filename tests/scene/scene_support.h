/*
 * Builds one rich scene through the host's interface, saves and loads it in a scratch folder, and
 * turns scenes into text for comparison. SceneFileTest builds the scene in SetUp, before the test
 * body runs. DumpScene describes the stored objects, their parameters and modifiers, while
 * DumpEvaluated describes what comes out of a node's modifiers; both write shapes through
 * DumpGeometry. Names stand in for node pointers in these texts, because pointers differ after a
 * load. Once the scene is reset or loaded, the fixture's pointers are out of date and nodes must
 * be looked up by name.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/tavrin_object.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/scene_file.h"
#include "hostsdk/shape_object.h"
#include "modifier/tavrin_modifier.h"
#include "scenefile/scene_chunks.h"
#include "scenefile/scene_structure.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scratch_folder.h"

// A scene that holds every kind of thing a scene file keeps, and a text of everything the file
// should keep of a scene (floats as their bits), so that two scenes compare as their texts.

namespace scene_test {

// A file that cannot be opened gives an empty vector and no error, so a caller for whom that
// matters has to check for it.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Replaces what the file held, so a shorter text leaves no tail of a longer one. The stream closes
// on return, and the file can be loaded right after.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The bit pattern as eight hex digits: 1.0f gives 3f800000. Unlike a comparison with ==, this
// tells -0 (80000000) from 0 (00000000) and finds a NaN equal to itself when its bits are the
// same.
inline std::string Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    char text[12];
    std::snprintf(text, sizeof text, "%08x", b);
    return text;
}

inline std::string Bits(const Point3& p) {
    return Bits(p.x) + "," + Bits(p.y) + "," + Bits(p.z);
}

inline std::string Bits(const Matrix3& m) {
    std::string s;
    // Four rows of three floats, the rows parted by a space and the floats by commas.
    for (int r = 0; r < 4; ++r) s += (r ? " " : "") + Bits(m[r]);
    return s;
}

// Every byte of an array of plain records, as hex.
template <class T>
std::string Hex(const T* records, int count) {
    std::string s;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(records);
    char byte[3];
    // A negative count is taken as 0, since as a size_t it would become huge. With a count of 0
    // the pointer is not read and may be null, which DumpGeometry relies on for a line without
    // knots.
    for (size_t i = 0; i < sizeof(T) * static_cast<size_t>(count < 0 ? 0 : count); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", p[i]);
        s += byte;
    }
    return s;
}

// The branch is chosen by the exact class id, which is what makes the casts below right. An object
// of a class not listed, such as the frame, gives an empty text; a null one gives "no object". A
// new kind of geometry needs a branch here, or changes to it go unnoticed.
inline std::string DumpGeometry(Object* obj) {
    std::string s;
    if (!obj) return "no object";
    const Class_ID id = obj->ClassID();
    if (id == triObjectClassID) {
        Mesh& m = static_cast<TriObject*>(obj)->mesh;
        s += "mesh v" + Hex(m.verts, m.numVerts) + " f" + Hex(m.faces, m.numFaces);
        // A channel without support is listed as off, not skipped, so the support itself is
        // compared too.
        for (int mp = 0; mp < m.getNumMaps(); ++mp)
            s += "\n  map " + std::to_string(mp) + (m.mapSupport(mp) ? " on" : " off") + " v" +
                 Hex(m.mapVerts(mp), m.getNumMapVerts(mp)) + " f" +
                 Hex(m.mapFaces(mp), m.getNumMapFaces(mp));
    } else if (id == polyObjectClassID) {
        MNMesh& m = static_cast<PolyObject*>(obj)->mm;
        s += "poly v" + Hex(m.v, m.numv) + " filled " +
             std::to_string(m.GetFlag(MN_MESH_FILLED_IN)) + " edges " + std::to_string(m.ENum());
        // Faces are written field by field: their corners lie in lists of varying length outside
        // the record, so its raw bytes would hold addresses that differ between equal scenes.
        for (int j = 0; j < m.numf; ++j) {
            const MNFace& f = *m.F(j);
            s += "\n  face " + std::to_string(f.material) + " " + std::to_string(f.smGroup) + " " +
                 std::to_string(f.flags) + ":";
            // Letters after a corner tell the state of the edge with the same index: corner 3 with
            // a visible, smooth edge reads "3vs".
            for (int k = 0; k < f.deg; ++k)
                s += " " + std::to_string(f.vtx[k]) + (f.EdgeVisible(k) ? "v" : "") +
                     (f.EdgeSmooth(k) ? "s" : "");
        }
        for (int mp = 0; mp < m.MNum(); ++mp) {
            MNMap& map = *m.M(mp);
            s += "\n  map " + std::to_string(mp) + " flags " + std::to_string(map.flags) + " v" +
                 Hex(map.v, map.numv) + " f";
            // Only the corner list of each map face is written, for the same reason as with the
            // mesh faces.
            for (int j = 0; j < map.numf; ++j) s += " " + Hex(map.f[j].tv, map.f[j].deg);
        }
    } else if (id == patchObjectClassID) {
        PatchMesh& m = static_cast<PatchObject*>(obj)->patch;
        s += "patch v" + Hex(m.verts, m.numVerts) + " vec" + Hex(m.vecs, m.numVecs) + " p" +
             Hex(m.patches, m.numPatches);
        // The number of map patches is the mesh's own patch count, whether or not the channel
        // exists, so it must be forced to 0 for a channel without support.
        for (int mp = 0; mp < m.getNumMaps(); ++mp)
            s += "\n  map " + std::to_string(mp) + (m.getMapSupport(mp) ? " on" : " off") + " v" +
                 Hex(m.mapVerts(mp), m.getNumMapVerts(mp)) + " p" +
                 Hex(m.mapPatches(mp), m.getMapSupport(mp) ? m.getNumPatches() : 0);
    } else if (id == planeObjectClassID) {
        // A plane is compared by its settings; no mesh of it is made here.
        PlaneObject* p = static_cast<PlaneObject*>(obj);
        s += "plane " + Bits(p->GetWidth()) + " " + Bits(p->GetLength()) + " " +
             std::to_string(p->GetWidthSegs()) + "x" + std::to_string(p->GetLengthSegs()) + " " +
             std::to_string(p->GetMaterial());
    } else if (id == splineShapeClassID) {
        // Addr(0) is asked for only when there is a knot to point to.
        SplineShape* l = static_cast<SplineShape*>(obj);
        s += "line" + std::string(l->closed ? " closed " : " open ") +
             Hex(l->knots.Count() ? l->knots.Addr(0) : nullptr, l->knots.Count());
    }
    return s;
}

// The times at which a block's floats are read: at, between and beyond the keys.
inline const std::vector<TimeValue>& SampleTimes() {
    // With length keys set at 0, 160 and 480 and width keys at 100 and 300, the list hits these
    // times, falls between them at 40 and 230, and lies outside them at -80 and 700. A change of
    // the fixture's key times calls for a look at this list.
    static const std::vector<TimeValue> times = {-80, 0, 40, 100, 160, 230, 300, 480, 700};
    return times;
}

// Writes the blocks in index order and, within each, the parameters in the order of the
// descriptor. A missing block is passed over without a trace in the text.
inline std::string DumpParams(Animatable* thing) {
    std::string s;
    for (int b = 0; b < thing->NumParamBlocks(); ++b) {
        IParamBlock2* block = thing->GetParamBlock(b);
        if (!block) continue;
        ParamBlockDesc2* desc = block->GetDesc();
        s += "\n  block " + std::to_string(block->ID());
        for (int i = 0; i < desc->Count(); ++i) {
            const ParamDef& def = desc->GetParamDef(i);
            s += "\n   " + std::string(def.int_name) + ":";
            if (def.type == TYPE_INODE) {
                INode* n = block->GetINode(def.id);
                s += n ? n->GetName() : "none";
                continue;
            }
            if (def.type == TYPE_INT || def.type == TYPE_BOOL) {
                s += std::to_string(block->GetInt(def.id));
                continue;
            }
            // Whatever is not a node, an int or a bool is read as a float from here on, so a
            // parameter of another type needs its own branch above.
            s += " keys " + std::to_string(block->GetKeyCount(def.id));
            for (TimeValue t : SampleTimes()) {
                // Set anew for each sample, so a read that writes nothing shows as zero and not as
                // the value of the time before.
                float v = 0;
                // Starts at its widest for GetValue to narrow. Written beside the value, it tells
                // a constant from a keyed value that happens to be equal at this time.
                Interval valid = FOREVER;
                block->GetValue(def.id, t, v, valid);
                s += " " + std::to_string(t) + "=" + Bits(v) + "[" + std::to_string(valid.Start()) +
                     "," + std::to_string(valid.End()) + "]";
            }
        }
    }
    return s;
}

// The name comes first, then superclass and the two parts of the class id in hex, as "name (super
// a:b)". Tests search for the name at position 0, so nothing may be put before it.
inline std::string ClassOf(Animatable* a) {
    CStr name;
    a->GetClassName(name);
    char ids[64];
    std::snprintf(ids, sizeof ids, " (%lx %lx:%lx)", static_cast<unsigned long>(a->SuperClassID()),
                  static_cast<unsigned long>(a->ClassID().PartA()),
                  static_cast<unsigned long>(a->ClassID().PartB()));
    return name.data() + std::string(ids);
}

// Everything a scene file keeps of the scene.
inline std::string DumpScene() {
    Interface* core = GetCOREInterface();
    // The file keeps which nodes are selected, not the order they were selected in.
    std::string s = "time " + std::to_string(core->GetTime()) + " animate " +
                    std::to_string(core->IsAnimating()) + " selected " +
                    std::to_string(core->GetSelNodeCount());
    // Nodes, children and modifiers are written in the host's order, so a load that shuffles them
    // counts as a difference.
    for (int i = 0; i < core->NumSceneNodes(); ++i) {
        INode* n = core->GetSceneNode(i);
        s += "\nnode " + std::string(n->GetName()) + " parent " +
             (n->GetParentNode() ? n->GetParentNode()->GetName() : "none") + " children";
        for (int c = 0; c < n->NumberOfChildren(); ++c)
            s += std::string(" ") + n->GetChildNode(c)->GetName();
        s += "\n tm " + Bits(n->GetNodeTM(0)) + "\n offset " + Bits(n->GetObjOffsetPos()) + " " +
             Bits(n->GetObjOffsetRot()) + " " + Bits(n->GetObjOffsetScale()) + "\n wire " +
             std::to_string(n->GetWireColor()) + " selected " + std::to_string(n->Selected()) +
             " frozen " + std::to_string(n->IsFrozen()) + " hidden " +
             std::to_string(n->IsHidden());
        // This is the node's own object, before its modifiers work on it; DumpEvaluated covers the
        // result.
        if (Object* obj = n->GetObjectRef()) {
            s += "\n object " + ClassOf(obj) + DumpParams(obj) + "\n " + DumpGeometry(obj);
            // References are named, not followed: a node by its name, another target by its class.
            // Links that lead back to a node already written therefore cannot send the dump round
            // in circles.
            for (int r = 0; r < obj->NumRefs(); ++r) {
                ReferenceTarget* t = obj->GetReference(r);
                s += "\n  ref " + std::to_string(r) + " " +
                     (!t                                       ? "none"
                      : t->SuperClassID() == BASENODE_CLASS_ID ? static_cast<INode*>(t)->GetName()
                                                               : ClassOf(t));
            }
        }
        for (int m = 0; m < n->NumModifiers(); ++m)
            s += "\n modifier " + std::to_string(m) + " " + ClassOf(n->GetModifier(m)) +
                 DumpParams(n->GetModifier(m));
    }
    return s;
}

// What the node's pipeline gives at each sample time.
inline std::string DumpEvaluated(INode* node) {
    std::string s;
    // Each result is turned into text before the next evaluation, so no evaluated object is held
    // on to.
    for (TimeValue t : SampleTimes())
        s += "\nat " + std::to_string(t) + ": " + DumpGeometry(node->EvalWorldState(t).obj);
    return s;
}

// Callers use the result unchecked, so the thing must have a block 0.
inline IParamBlock2* BlockOf(Animatable* thing) {
    return thing->GetParamBlock(0);
}

// A grid of columns x rows cells as a triangle mesh, lifted in z; `unwrapped` lays the same
// faces out flat in the unit square, as the model's unwrapped copy.
inline TriObject* Grid(int columns, int rows, bool unwrapped) {
    // Vertices run row by row, and the one at column c, row r has index r * (columns + 1) + c. A
    // grid of 3 x 2 cells has 12 vertices, with column 1, row 1 at index 5. Both counts must be at
    // least 1, as they are divisors below.
    std::vector<Point3> verts;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const float u = static_cast<float>(c) / columns, v = static_cast<float>(r) / rows;
            // The unwrapped form is centred on the origin, with x and y from -0.5 to 0.5 and a
            // slight rise along x. The other form is bent: in a 3 x 2 grid its last vertex is at
            // (9, 4, 1.8).
            verts.push_back(unwrapped ? Point3(u - 0.5f, v - 0.5f, 0.1f * u)
                                      : Point3(3.0f * c, 2.0f * r, 0.3f * c * r));
        }
    std::vector<std::array<int, 3>> faces;
    std::vector<MtlID> materials;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The corners of one cell: a and b on its lower row, d and e above them. With 3
            // columns, the cell at column 1, row 0 has a 1, b 2, d 5, e 6, giving faces 1 2 6 and
            // 6 5 1. Both wind the same way and have the shared diagonal as their third edge.
            const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
            faces.push_back({a, b, e});
            faces.push_back({e, d, a});
            // One triangle takes its column as material and the other its row plus 7. In the 3 x 2
            // grid these are 0 to 2 and 7 to 8, so the two triangles of a cell never share a
            // material.
            materials.push_back(static_cast<MtlID>(c));
            materials.push_back(static_cast<MtlID>(r + 7));
        }
    return NewTriObject(verts, faces, materials);
}

// The cast is unchecked, so sclass must be a superclass whose instances are Objects. Modifiers are
// created with their own cast for that reason.
inline Object* NewObjectOf(SClass_ID sclass, Class_ID id) {
    return static_cast<Object*>(CreateInstance(sclass, id));
}

// The scene every test starts from: two frames, one animated, each picking an unwrapped copy;
// a triangle and a polygon model, each mapped through its frame by a modifier; a patch, a
// plane and a line; a hierarchy; nodes with transforms, offsets, colours and states.
class SceneFileTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        BuildScene();
    }

    // Each thing is made before what refers to it: copy, then frame, then the modifier that picks
    // the frame. Tests rely on the node names and on the number of nodes, so a node added here
    // means changes there.
    void BuildScene() {
        Interface* ip = core();
        INode* copy = ip->CreateObjectNode(Grid(3, 2, true));
        copy->SetName("copy");
        copy->SetHidden(1);

        frame = NewObjectOf(HELPER_CLASS_ID, TAVRIN_CLASS_ID);
        frameNode = ip->CreateObjectNode(frame);
        frameNode->SetName("frame");
        // The turn comes first and the move second, so the position stays exactly as given.
        Matrix3 tm = RotateZMatrix(0.3f) * TransMatrix(Point3(0.5f, 0.25f, -1.0f));
        frameNode->SetNodeTM(0, tm);
        frameNode->SetObjOffsetPos(Point3(0.125f, 0, 0.5f));
        frameNode->SetObjOffsetRot(RotateXMatrix(0.1f));
        // Three different factors, so that mixed-up axes would show.
        frameNode->SetObjOffsetScale(Point3(1.5f, 1.0f, 0.75f));
        frameNode->SetWireColor(0x00336699);
        // Sizes with keys: set in animate mode at several times; the height is not animated.
        IParamBlock2* fb = BlockOf(frame);
        // The height is set before animate mode goes on; one line later it would become a key.
        fb->SetValue(pb_height, 0, 0.75f);
        ip->SetAnimateMode(TRUE);
        fb->SetValue(pb_length, 0, 2.0f);
        fb->SetValue(pb_length, 160, 3.0f);
        fb->SetValue(pb_length, 480, 5.5f);
        fb->SetValue(pb_width, 100, 1.25f);
        fb->SetValue(pb_width, 300, 4.0f);
        fb->SetValue(pb_uvwmesh, 0, copy);
        // The copy is now both picked by the frame and its child, two separate links that a load
        // must lead back to one node.
        frameNode->AttachChild(copy);

        model = ip->CreateObjectNode(Grid(3, 2, false));
        model->SetName("model");
        Mesh& mesh = static_cast<TriObject*>(model->GetObjectRef())->mesh;
        // The mesh gets a map of its own in channel 1, with one vertex and one face that stand out
        // from the rest, so that lost map data shows.
        mesh.setMapSupport(1);
        mesh.setNumMapVerts(1, 2, TRUE);
        mesh.mapVerts(1)[1] = Point3(0.5f, 0.25f, 0);
        mesh.mapFaces(1)[3].setTVerts(1, 0, 1);
        Matrix3 modelTM = TransMatrix(Point3(-4, 2, 1));
        model->SetNodeTM(0, modelTM);
        model->SetFrozen(1);
        Modifier* mod = static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
        model->AddModifier(mod);
        // Channel 3 keeps the modifier's mapping apart from the mesh's own channel 1, and tests
        // look for it by this number.
        BlockOf(mod)->SetValue(uvw_channel, 0, 3);
        BlockOf(mod)->SetValue(uvw_frame, 0, frameNode);

        // A second frame, not animated, picking a polygon copy for a polygon model mapped into
        // its vertex colours.
        ip->SetAnimateMode(FALSE);
        const std::vector<Point3> flat = {{-0.5f, -0.5f, 0},   {0.5f, -0.5f, 0},
                                          {0.5f, 0.5f, 0.25f}, {-0.5f, 0.5f, 0.5f},
                                          {0, 0, -0.25f},      {0.25f, -0.25f, 1}};
        // Faces of four, three and five corners, used for both the copy and the model, so that
        // face j of one answers to face j of the other.
        const std::vector<std::vector<int>> polys = {{0, 1, 2, 3}, {1, 4, 2}, {0, 4, 2, 5, 3}};
        INode* polyCopy = ip->CreateObjectNode(NewPolyObject(flat, polys));
        polyCopy->SetName("polycopy");
        Object* frame2 = NewObjectOf(HELPER_CLASS_ID, TAVRIN_CLASS_ID);
        INode* frame2Node = ip->CreateObjectNode(frame2);
        frame2Node->SetName("frame2");
        BlockOf(frame2)->SetValue(pb_width, 0, 1.0f);
        BlockOf(frame2)->SetValue(pb_length, 0, 1.0f);
        BlockOf(frame2)->SetValue(pb_height, 0, 2.0f);
        BlockOf(frame2)->SetValue(pb_uvwmesh, 0, polyCopy);
        frame2Node->AttachChild(polyCopy);
        std::vector<Point3> lifted;
        // Scaled by 4 and raised by 1: (0.5, 0.5, 0.25) becomes (2, 2, 2).
        for (const Point3& p : flat) lifted.push_back(p * 4.0f + Point3(0, 0, 1));
        PolyObject* polyModel = NewPolyObject(lifted, polys, {1, 2, 3});
        // Two maps are made, 0 and 1, and map 1 is brought to life and filled by hand.
        polyModel->mm.SetMapNum(2);
        polyModel->mm.M(1)->ClearFlag(MN_DEAD);
        polyModel->mm.M(1)->setNumVerts(1);
        polyModel->mm.M(1)->setNumFaces(3);
        for (int j = 0; j < 3; ++j) {
            // A map face must have as many corners as its mesh face, here 4, 3 and 5. They can all
            // be 0, as the map has a single vertex.
            const std::vector<int> zeros(polys[j].size(), 0);
            polyModel->mm.M(1)->F(j)->MakePoly(static_cast<int>(zeros.size()), zeros.data());
        }
        // Runs once the faces are in place, as it derives the edges from them; the dump writes
        // both the edge count and the filled flag.
        polyModel->mm.FillInMesh();
        polyNode = ip->CreateObjectNode(polyModel);
        polyNode->SetName("polymodel");
        Modifier* polyMod =
            static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
        polyNode->AddModifier(polyMod);
        BlockOf(polyMod)->SetValue(uvw_type, 0, 1);
        BlockOf(polyMod)->SetValue(uvw_frame, 0, frame2Node);

        PatchObject* patch = NewQuadAndTriPatchObject(2, 5);
        patch->patch.setMapSupport(1);
        ip->CreateObjectNode(patch)->SetName("patch");
        PlaneObject* plane =
            static_cast<PlaneObject*>(NewObjectOf(GEOMOBJECT_CLASS_ID, planeObjectClassID));
        plane->SetSize(3.0f, 2.5f);
        plane->SetSegments(2, 3);
        plane->SetMaterial(4);
        INode* planeNode = ip->CreateObjectNode(plane);
        planeNode->SetName("plane");
        SplineShape* line =
            static_cast<SplineShape*>(NewObjectOf(SHAPE_CLASS_ID, splineShapeClassID));
        const Point3 knots[3] = {{0, 0, 0}, {1, 2, 3}, {-1, 0.5f, 2}};
        // Three knots on a closed line, so both the knots and the flag differ from those of an
        // empty open one.
        line->knots.Append(3, knots);
        line->closed = TRUE;
        INode* lineNode = ip->CreateObjectNode(line);
        lineNode->SetName("line");
        planeNode->AttachChild(lineNode);

        ip->SetTime(160);
        // Left until the values above are set, which would otherwise turn into keys. Time and mode
        // both end up away from their plain state, so a load that forgot them would show in the
        // dump.
        ip->SetAnimateMode(TRUE);
        ip->SelectNode(model);
        // FALSE keeps the model selected, so the file has two selected nodes to keep.
        ip->SelectNode(frameNode, FALSE);
    }

    std::string Path(const char* name) const { return folder.File(name); }

    // Saves the scene; the test fails when it is not saved.
    std::vector<uint8_t> Save(const std::string& path) {
        // After a failed save the test goes on, and the bytes returned are whatever the path
        // holds, perhaps those of an older file.
        SceneFileReport report;
        EXPECT_TRUE(SaveScene(path.c_str(), report)) << report.error.data();
        return ReadBytes(path);
    }

    // Loads a file; the reason of a refusal or the notes of a load in the returned text.
    bool Load(const std::string& path, std::string* message = nullptr) {
        // A refused file does not fail the test by itself, so callers must check the result. Notes
        // may come with a load that succeeds, as when a class is unknown and a placeholder takes
        // its place.
        SceneFileReport report;
        const bool loaded = LoadScene(path.c_str(), report);
        if (message) *message = loaded ? report.notes.data() : report.error.data();
        return loaded;
    }

    ScratchFolder folder{"scene"};
    // The object held by frameNode. Like the node pointers below, it is good only for the scene
    // built in SetUp.
    Object* frame = nullptr;
    INode* frameNode = nullptr;
    INode* model = nullptr;
    INode* polyNode = nullptr;
};

}  // namespace scene_test
