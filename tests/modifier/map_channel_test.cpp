/*
 * Calls ModifyObject directly on an object of known channel validities and checks what it wrote
 * and which validity it left. A test picks a mesh, chooses the channel, makes the object with
 * Target and then calls Apply, in that order. Successful mappings must hold the picked mesh's UVWs
 * and corners and end with a texture-map validity of (0, 50). Refused ones must leave the channels
 * and the heap's block count as they were, while the validity is narrowed or stays FOREVER
 * depending on the kind of object and the reason. Loops delete their target node in each pass,
 * because the next Target call overwrites the pointer.
 */
#include <gtest/gtest.h>

#include "map_channel_fixture.h"
#include "tests/support/case_name.h"

namespace {

using automation::ModalAnswer;
using automation::ModalResponder;

// ---- Triangle meshes

struct PickedKind {
    const char* name;
    Object* (*make)();
    const std::vector<Corners>& (*corners)();
};

const PickedKind kPickedKinds[] = {
    {"triangles", [] { return static_cast<Object*>(PickedTriangles()); }, TriangleCorners},
    {"polygons of 4, 3 and 5 corners", [] { return static_cast<Object*>(PickedPolygons()); },
     PolygonCorners},
    {"patches", [] { return static_cast<Object*>(PickedPatches()); }, PatchCorners},
};

class TriangleMeshPickedFrom : public MapChannelTest,
                               public testing::WithParamInterface<PickedKind> {};

TEST_P(TriangleMeshPickedFrom, TakesEveryUVWAndTheFirstThreeCornersOfEachRecord) {
    const PickedKind& kind = GetParam();
    const std::vector<Corners>& records = kind.corners();
    PickMesh(kind.make());
    UseMapChannel(2);
    // The face count follows the records, since a differing count would be refused: three
    // triangles for the triangle and polygon meshes, two for the patches.
    TriObject* tri = Target(TargetTriangles(static_cast<int>(records.size())));
    Mesh& mesh = tri->GetMesh();

    Apply(tri);

    ASSERT_TRUE(mesh.mapSupport(2));
    ExpectUVWs(mesh.mapVerts(2), mesh.getNumMapVerts(2), UnitFrameUVWs(PickedPositions()));
    ASSERT_EQ(mesh.getNumMapFaces(2), static_cast<int>(records.size()));
    // A map face has room for three corners, so longer records are cut: {0, 4, 2, 5, 3} becomes
    // {0, 4, 2}.
    for (size_t j = 0; j < records.size(); ++j)
        EXPECT_EQ(TVFaceCorners(mesh.mapFaces(2)[j]), FirstThree(records[j])) << "face " << j;
    EXPECT_FALSE(mesh.mapSupport(1)) << "only the chosen channel";
    EXPECT_TRUE(TexmapValidityIs(tri, kUpdatedTexmap));
    core()->DeleteNode(targetNode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TriangleMeshPickedFrom, testing::ValuesIn(kPickedKinds),
                         ByCaseName());

TEST_F(MapChannelTest, TriangleMeshChannelKeepsNothingOfWhatItHeld) {
    PickMesh(PickedTriangles());
    UseMapChannel(1);
    TriObject* tri = Target(TargetTriangles());
    Mesh& mesh = tri->GetMesh();
    mesh.setMapSupport(1);
    // Nine old vertices against six new ones, with old corners that point at vertex 8: anything
    // left over would show as a wrong count or as an index past the new end.
    mesh.setNumMapVerts(1, 9);
    for (int i = 0; i < 9; ++i) mesh.mapVerts(1)[i] = Point3(7, 7, 7);
    for (int j = 0; j < 3; ++j) mesh.mapFaces(1)[j].setTVerts(8, 8, 8);
    mesh.setMapSupport(3);
    // Keeps the dump from channel 3 to its end for comparison after the call. If the channel were
    // missing from the dump, find would return npos and substr would throw, failing the test.
    const std::string otherChannel = DumpChannels(mesh).substr(DumpChannels(mesh).find("\n3:"));

    Apply(tri);

    ExpectUVWs(mesh.mapVerts(1), mesh.getNumMapVerts(1), UnitFrameUVWs(PickedPositions()));
    ASSERT_EQ(mesh.getNumMapFaces(1), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(TVFaceCorners(mesh.mapFaces(1)[j]), TriangleCorners()[j]) << "face " << j;
    const std::string after = DumpChannels(mesh);
    EXPECT_EQ(after.substr(after.find("\n3:")), otherChannel);
}

// ---- Polygon meshes

struct PolyMapCase {
    const char* name;
    int channel;
    bool exists;        // the mesh has the channel before (map count 2 otherwise too)
    DWORD flagsBefore;  // of the channel's map, when it exists
    int facesBefore;    // of the channel's map, when it exists
    // Maps are numbered from 0, so writing map 5 into a mesh of two maps leaves six.
    int mapCountAfter;
    // A map in use keeps faces beyond the mesh's own three, while a dead or new one ends with
    // exactly three.
    int facesAfter;
    DWORD flagsAfter;
};

// A bit that must survive the mapping, also when MN_DEAD beside it is cleared.
constexpr DWORD kOtherFlag = 0x8;

const PolyMapCase kPolyMapCases[] = {
    {"in use keeps its face count", 1, true, kOtherFlag, 4, 2, 4, kOtherFlag},
    {"in use with one map face per face", 1, true, kOtherFlag, 3, 2, 3, kOtherFlag},
    {"dead takes one map face per face", 1, true, MN_DEAD | kOtherFlag, 1, 2, 3, kOtherFlag},
    {"dead with more map faces drops the rest", 1, true, MN_DEAD | kOtherFlag, 5, 2, 3, kOtherFlag},
    {"past the map count is created", 5, false, 0, 0, 6, 3, 0},
};

// Two maps: 0 dead and empty, 1 in use with two vertices and corners of its own.
void GiveTwoMaps(MNMesh& mm, DWORD flags1, int faces1) {
    mm.SetMapNum(2);
    MNMap& map = *mm.M(1);
    // Replaces the flags outright, so the caller alone decides whether map 1 is dead; its vertices
    // and faces are filled in either way.
    map.flags = flags1;
    map.setNumVerts(2);
    map.V(0) = Point3(9, 9, 9);
    map.V(1) = Point3(8, 8, 8);
    map.setNumFaces(faces1);
    // Six entries are enough because the degrees run 2, 3, 4 and then repeat. The values stay at 0
    // and 1, the two vertices the map has.
    const int corners[] = {1, 0, 1, 0, 1, 0};
    for (int j = 0; j < faces1; ++j) map.F(j)->MakePoly(2 + j % 3, corners);
}

class PolygonMeshMap : public MapChannelTest, public testing::WithParamInterface<PolyMapCase> {};

TEST_P(PolygonMeshMap, FillsTheMapAsItStands) {
    const PolyMapCase& c = GetParam();
    PickMesh(PickedPolygons());
    UseMapChannel(c.channel);
    PolyObject* poly = Target(TargetPolygons());
    MNMesh& mm = poly->GetMesh();
    // When the chosen channel does not exist yet, map 1 is still set up as a map in use, so that
    // the test can show it was left alone.
    GiveTwoMaps(mm, c.exists ? c.flagsBefore : kOtherFlag, c.exists ? c.facesBefore : 3);
    // A copy, because the call may rewrite the map. With four map faces this is face 3, of degree
    // 2 with corners {1, 0}, which has no record and must be kept.
    const Corners lastFaceBefore = MapFaceCorners(*mm.M(1)->F(mm.M(1)->FNum() - 1));
    const std::string map0 = DumpMap(*mm.M(0)), map1 = DumpMap(*mm.M(1));

    Apply(poly);

    ASSERT_EQ(mm.MNum(), c.mapCountAfter);
    // Fetched only after the call, since map 5 does not exist before it.
    MNMap& map = *mm.M(c.channel);
    EXPECT_EQ(map.flags, c.flagsAfter);
    ExpectUVWs(map.v, map.VNum(), UnitFrameUVWs(PickedPositions()));
    ASSERT_EQ(map.FNum(), c.facesAfter);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(MapFaceCorners(*map.F(j)), PolygonCorners()[j]) << "face " << j;
    if (c.facesAfter > 3) {
        EXPECT_EQ(MapFaceCorners(*map.F(3)), lastFaceBefore) << "kept face";
    }
    EXPECT_EQ(DumpMap(*mm.M(0)), map0) << "map 0";
    if (c.channel != 1) {
        EXPECT_EQ(DumpMap(*mm.M(1)), map1) << "map 1";
    }
    // Creating map 5 also brings maps 2 to 4 into being; they must be dead and empty. For channel
    // 1 the loop does not run.
    for (int mp = 2; mp < c.channel; ++mp) {
        EXPECT_TRUE(mm.M(mp)->GetFlag(MN_DEAD)) << "map " << mp;
        EXPECT_EQ(mm.M(mp)->VNum() + mm.M(mp)->FNum(), 0) << "map " << mp;
    }
    EXPECT_TRUE(TexmapValidityIs(poly, kUpdatedTexmap));
    core()->DeleteNode(targetNode);
}

INSTANTIATE_TEST_SUITE_P(Maps, PolygonMeshMap, testing::ValuesIn(kPolyMapCases), ByCaseName());

// A map in use that has fewer map faces than the mesh has faces still gets every record: the
// records past its end are not written over the heap.
TEST_F(MapChannelTest, PolygonMapInUseWithTooFewFacesGrowsToTheFaceCount) {
    PickMesh(PickedPolygons());
    UseMapChannel(1);
    PolyObject* poly = Target(TargetPolygons());
    MNMesh& mm = poly->GetMesh();
    // One map face and no flags: the map counts as in use, yet two of the three records have no
    // face to go to until it grows.
    GiveTwoMaps(mm, 0, 1);

    Apply(poly);

    MNMap& map = *mm.M(1);
    ASSERT_EQ(map.FNum(), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(MapFaceCorners(*map.F(j)), PolygonCorners()[j]) << "face " << j;
}

// ---- Patch objects

TEST_F(MapChannelTest, PatchObjectTurnsTheChannelOnAndWritesCornersOnly) {
    PickMesh(PickedPatches());
    UseMapChannel(3);
    PatchObject* object = Target(TargetPatches());
    PatchMesh& pm = object->patch;

    Apply(object);

    ASSERT_TRUE(pm.getMapSupport(3));
    // Six is the number of picked vertices. The object itself has five, so this count cannot come
    // from its own geometry.
    ASSERT_EQ(pm.getNumMapVerts(3), 6);
    std::vector<Point3> written;
    for (int i = 0; i < 6; ++i) written.push_back(pm.mapVerts(3)[i].p);
    ExpectUVWs(written.data(), 6, UnitFrameUVWs(PickedPositions()));
    for (int j = 0; j < 2; ++j) {
        const TVPatch& tp = pm.mapPatches(3)[j];
        const Patch& patch = pm.patches[j];
        EXPECT_EQ(Corners(tp.tv, tp.tv + 4), PatchCorners()[j]) << "patch " << j;
        // What turning the channel on gave them (the geometry's own vectors, after its five
        // corners) where that lies in the six written vertices; the vertex of their corner
        // where it would lie past them.
        const int n = patch.NumCorners();
        // Handles come in pairs per edge, the even one at the edge's first corner and the odd one
        // at its second: k = 3 gives corner 2, and k = 7 of a quadrilateral gives (3 + 1) % 4 = 0.
        // A triangular patch uses six, so 6 and 7 take corner 0.
        for (int k = 0; k < 8; ++k) {
            // Valid indices run from 0 to 5. Vector 0 gives 5 and is kept; vector 1 would give 6
            // and is replaced by the vertex of its corner.
            const int given = 5 + patch.vec[k];
            const int corner = k < 2 * n ? (k / 2 + k % 2) % n : 0;
            EXPECT_EQ(tp.handles[k], given < 6 ? given : PatchCorners()[j][corner])
                << j << " " << k;
        }
        for (int k = 0; k < 4; ++k) {
            const int given = 5 + patch.interior[k];
            // Interior k falls back to corner k, and the fourth one of a triangular patch, which
            // has no such corner, to corner 0.
            EXPECT_EQ(tp.interiors[k], given < 6 ? given : PatchCorners()[j][k < n ? k : 0])
                << j << " " << k;
        }
    }
    EXPECT_TRUE(TexmapValidityIs(object, kUpdatedTexmap));
}

TEST_F(MapChannelTest, PatchChannelAlreadyOnKeepsTextureVertsHandlesAndInteriors) {
    // One count below and one above the six picked vertices, so the vertex array has to grow in
    // the first pass and shrink in the second.
    for (int vertsBefore : {3, 10}) {
        SCOPED_TRACE(vertsBefore);
        PickMesh(PickedPatches());
        UseMapChannel(1);
        PatchObject* object = Target(TargetPatches());
        PatchMesh& pm = object->patch;
        pm.setMapSupport(1);
        pm.setNumMapVerts(1, vertsBefore);
        for (int i = 0; i < vertsBefore; ++i) {
            pm.mapVerts(1)[i].p = Point3(7, 7, 7);
            // Marks each vertex, to show that resizing carries the old entries over and that only
            // the position is written.
            pm.mapVerts(1)[i].aux1 = 100 + i;
        }
        for (int j = 0; j < 2; ++j) {
            // Handles become 4 or 5 and interiors 3 or 4, all below the six vertices of the new
            // mapping, so there is no reason to replace them.
            for (int& h : pm.mapPatches(1)[j].handles) h = 4 + j;
            for (int& in : pm.mapPatches(1)[j].interiors) in = 3 + j;
        }

        Apply(object);

        ASSERT_EQ(pm.getNumMapVerts(1), 6);
        for (int i = 0; i < 6; ++i) {
            const PatchTVert& tv = pm.mapVerts(1)[i];
            EXPECT_EQ(tv.p, UnitFrameUVWs(PickedPositions())[i]) << "vertex " << i;
            // Growing from 3 keeps 100 to 102 and gives the added vertices 0; shrinking from 10
            // keeps 100 to 105.
            EXPECT_EQ(tv.aux1, i < vertsBefore ? 100 + i : 0) << "vertex " << i;
        }
        for (int j = 0; j < 2; ++j) {
            const TVPatch& tp = pm.mapPatches(1)[j];
            EXPECT_EQ(Corners(tp.tv, tp.tv + 4), PatchCorners()[j]) << "patch " << j;
            for (int h : tp.handles) EXPECT_EQ(h, 4 + j);
            for (int in : tp.interiors) EXPECT_EQ(in, 3 + j);
        }
        core()->DeleteNode(targetNode);
    }
}

// ---- Vertex colour

struct TargetKind {
    const char* name;
    Object* (*picked)();
    Object* (*target)();
};

const TargetKind kTargetKinds[] = {
    {"triangle mesh", [] { return static_cast<Object*>(PickedTriangles()); },
     [] { return static_cast<Object*>(TargetTriangles()); }},
    {"polygon mesh", [] { return static_cast<Object*>(PickedPolygons()); },
     [] { return static_cast<Object*>(TargetPolygons()); }},
    {"patch object", [] { return static_cast<Object*>(PickedPatches()); },
     [] { return static_cast<Object*>(TargetPatches()); }},
};

// The UVWs in channel 0 and the number of channels the object has, whatever its kind.
std::vector<Point3> ChannelZero(Object* obj, int& numMaps) {
    std::vector<Point3> uvws;
    if (obj->IsSubClassOf(triObjectClassID)) {
        Mesh& m = static_cast<TriObject*>(obj)->mesh;
        numMaps = m.getNumMaps();
        // The number of maps is reported even when channel 0 is off; the returned vector is then
        // empty.
        if (m.mapSupport(0)) uvws.assign(m.mapVerts(0), m.mapVerts(0) + m.getNumMapVerts(0));
    } else if (obj->IsSubClassOf(polyObjectClassID)) {
        MNMesh& m = static_cast<PolyObject*>(obj)->mm;
        numMaps = m.MNum();
        if (m.MNum() > 0 && !m.M(0)->GetFlag(MN_DEAD))
            uvws.assign(m.M(0)->v, m.M(0)->v + m.M(0)->VNum());
    } else {
        // Whatever is neither a triangle nor a polygon mesh is cast to a patch object here, so
        // callers must pass one of the three kinds.
        PatchMesh& m = static_cast<PatchObject*>(obj)->patch;
        numMaps = m.getNumMaps();
        for (int i = 0; i < m.getNumMapVerts(0); ++i) uvws.push_back(m.mapVerts(0)[i].p);
    }
    return uvws;
}

TEST_F(MapChannelTest, VertexColourWritesChannelZeroWhateverTheChannelHolds) {
    for (const TargetKind& kind : kTargetKinds) {
        SCOPED_TRACE(kind.name);
        PickMesh(kind.picked());
        // Has to come before UseVertexColour, because it also sets the type back to 0. The 3 stays
        // in the block and must be ignored.
        UseMapChannel(3);
        UseVertexColour();
        Object* obj = Target(kind.target());

        Apply(obj);

        int numMaps = -1;
        const std::vector<Point3> colours = ChannelZero(obj, numMaps);
        ExpectUVWs(colours.data(), static_cast<int>(colours.size()),
                   UnitFrameUVWs(PickedPositions()));
        EXPECT_EQ(numMaps, 1) << "channel 3 is not made";
        EXPECT_TRUE(TexmapValidityIs(obj, kUpdatedTexmap));
        core()->DeleteNode(targetNode);
    }
}

// ---- Mismatches

struct CountMismatch {
    const char* name;
    Object* (*picked)();
    Object* (*target)();
    // A wrong count still narrows the validity of triangle and polygon meshes, whereas a patch
    // object keeps FOREVER.
    Interval texmapAfter;
};

// Triangle meshes and patch objects are tried with fewer and with more faces than records. The
// polygon row's two faces have 4 and 3 corners like the first two records, so the count is all
// that differs.
const CountMismatch kCountMismatches[] = {
    {"triangle mesh of 2 faces, 3 records", [] { return static_cast<Object*>(PickedPolygons()); },
     [] { return static_cast<Object*>(TargetTriangles(2)); }, kUpdatedTexmap},
    {"triangle mesh of 4 faces, 3 records", [] { return static_cast<Object*>(PickedTriangles()); },
     [] { return static_cast<Object*>(TargetTriangles(4)); }, kUpdatedTexmap},
    {"polygon mesh of 2 faces, 3 records", [] { return static_cast<Object*>(PickedPolygons()); },
     [] {
         return static_cast<Object*>(TargetPolygons({{1, 2, 3, 0}, {4, 2, 1}}));
     },
     kUpdatedTexmap},
    {"patch object of 1 patch, 2 records", [] { return static_cast<Object*>(PickedPatches()); },
     [] {
         return static_cast<Object*>(TargetPatches({{1, 2, 3, 0}}));
     },
     FOREVER},
    {"patch object of 3 patches, 2 records", [] { return static_cast<Object*>(PickedPatches()); },
     [] {
         return static_cast<Object*>(TargetPatches({{1, 2, 3, 0}, {4, 2, 1}, {0, 1, 4}}));
     },
     FOREVER},
};

TEST_F(MapChannelTest, CountMismatchWritesNothingAndShowsNoMessage) {
    for (const CountMismatch& c : kCountMismatches) {
        SCOPED_TRACE(c.name);
        PickMesh(c.picked());
        UseMapChannel(1);
        Object* obj = Target(c.target());
        // No answer is queued, as no box is expected; the list of modals seen must stay empty.
        ModalResponder responder;

        ApplyWritingNothing(obj);

        EXPECT_TRUE(responder.Seen().empty());
        EXPECT_TRUE(TexmapValidityIs(obj, c.texmapAfter));
        core()->DeleteNode(targetNode);
    }
}

TEST_F(MapChannelTest, CornerMismatchShowsTheMessageAtEveryCallAndWritesNothing) {
    // The face counts agree in both lists. Here face 0 has 3 corners against 4 in its record; in
    // the next list only the last face differs, 4 against 5, so writing face by face while
    // checking would already have changed the first two.
    const std::vector<Corners> mismatchFirst = {{1, 2, 3}, {4, 2, 1}, {6, 5, 4, 3, 0}};
    const std::vector<Corners> mismatchLast = {{1, 2, 3, 0}, {4, 2, 1}, {6, 5, 4, 3}};
    for (const std::vector<Corners>& faces : {mismatchFirst, mismatchLast}) {
        PickMesh(PickedPolygons());
        UseMapChannel(1);
        PolyObject* poly = Target(TargetPolygons(faces));
        // Gives map 1 real contents in use, which a partial write would alter and the dump would
        // then show.
        GiveTwoMaps(poly->GetMesh(), 0, 3);
        // Shared by both calls, so the boxes add up: one seen after the first call, two after the
        // second.
        ModalResponder responder;
        for (int call = 1; call <= 2; ++call) {
            SCOPED_TRACE(call);
            responder.Expect(ModalAnswer::Press(IDOK));

            ApplyWritingNothing(poly);

            ASSERT_EQ(responder.Seen().size(), static_cast<size_t>(call));
            ExpectMismatchBox(responder.Seen().back());
            EXPECT_TRUE(responder.Seen().back().scripted);
            // Unlike a wrong face count, which narrows a polygon mesh's validity to (0, 50), a
            // wrong corner count leaves it at FOREVER.
            EXPECT_TRUE(TexmapValidityIs(poly, FOREVER));
        }
        core()->DeleteNode(targetNode);
    }
}

// ---- Validity and other objects

// A shape that keeps a validity per channel.
class ShapeWithValidity : public SplineShape {
public:
    // Starts with the same validities that GiveKnownValidity sets, so a shape can be checked
    // against the same expected interval.
    ShapeWithValidity() {
        for (Interval& v : valid) v = FOREVER;
        valid[GEOM_CHAN_NUM] = kGeomValid;
        valid[TOPO_CHAN_NUM] = kTopoValid;
        const Point3 points[] = {{0, 0, 0}, {1, 0, 0}};
        knots.Append(2, points);
    }
    Interval ChannelValidity(TimeValue, int nchan) override { return valid[nchan]; }
    // Intersects instead of replacing: FOREVER with (0, 50) gives (0, 50), and a later call could
    // only narrow it further.
    void UpdateValidity(int nchan, Interval v) override { valid[nchan] &= v; }

private:
    Interval valid[NUM_OBJ_CHANS];
};

TEST_F(MapChannelTest, AnotherKindOfObjectIsUnchangedButItsValidityUpdated) {
    PickMesh(PickedTriangles());
    auto* shape = new ShapeWithValidity;
    // Target is not used here because it would cast the shape to DeformableObject; the constructor
    // has set the validities already.
    targetNode = core()->CreateObjectNode(shape);

    Apply(shape);

    ASSERT_EQ(shape->knots.Count(), 2);
    EXPECT_EQ(shape->knots[0], Point3(0, 0, 0));
    EXPECT_EQ(shape->knots[1], Point3(1, 0, 0));
    EXPECT_TRUE(TexmapValidityIs(shape, kUpdatedTexmap));
}

TEST_F(MapChannelTest, NoFramePickedWritesNothingAndUpdatesNoValidity) {
    PickMesh(PickedTriangles());
    // Undoes the pick made in SetUp. A mesh stays picked on the frame, so the missing frame is the
    // one thing that can stop the mapping.
    PickFrame(nullptr);
    TriObject* tri = Target(TargetTriangles());

    ApplyWritingNothing(tri);

    EXPECT_TRUE(TexmapValidityIs(tri, FOREVER));
}

// The node parameter's filter keeps other nodes out of the rollout, not out of the block: a node
// whose evaluated object is not a frame counts as no frame, and is not asked for UVWs.
TEST_F(MapChannelTest, ANodeThatHoldsNoFrameCountsAsNoFrame) {
    INode* picked = PickMesh(PickedTriangles());
    INode* shapeNode = core()->CreateObjectNode(new ShapeWithValidity);
    TavrinFrame* gone = NewFrame();
    INode* emptied = core()->CreateObjectNode(gone);
    gone->DeleteMe();
    // Makes sure that the third case really tests a node without an object, left behind when its
    // frame was deleted.
    ASSERT_EQ(emptied->GetObjectRef(), nullptr);
    const struct {
        const char* name;
        INode* node;
    } cases[] = {{"the picked mesh's node", picked},
                 {"a shape node", shapeNode},
                 {"a node whose frame was deleted", emptied}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickFrame(c.node);
        TriObject* tri = Target(TargetTriangles());

        ApplyWritingNothing(tri);

        EXPECT_TRUE(TexmapValidityIs(tri, FOREVER));
        core()->DeleteNode(targetNode);
    }
}

// ---- Records with fewer corners than a branch reads

TEST_F(MapChannelTest, TwoCornerRecordOnATriangleMeshWritesNothingButUpdatesValidity) {
    // The second record has two corners where a triangle needs three. The other two would fit, but
    // one short record must keep all of them from being written.
    PickMesh(NewPolyObject(PickedPositions(), {{0, 1, 2, 3}, {1, 4}, {0, 4, 2, 5, 3}}));
    UseMapChannel(1);
    TriObject* tri = Target(TargetTriangles());

    ApplyWritingNothing(tri);

    EXPECT_TRUE(TexmapValidityIs(tri, kUpdatedTexmap));
}

// The record count matches the two patches in both cases, so the corners are what stops the
// mapping. Four are needed even for the triangular patch, whose record from a picked patch has a
// fourth one, 5.
TEST_F(MapChannelTest, RecordsOfFewerThanFourCornersOnAPatchObjectWriteNothing) {
    const struct {
        const char* name;
        Object* (*picked)();
    } cases[] = {
        {"triangles",
         [] {
             return static_cast<Object*>(NewTriObject(PickedPositions(), {{0, 1, 2}, {2, 5, 4}}));
         }},
        {"a quadrilateral and a triangle",
         [] {
             return static_cast<Object*>(
                 NewPolyObject(PickedPositions(), {{0, 1, 2, 3}, {2, 5, 4}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickMesh(c.picked());
        UseMapChannel(1);
        PatchObject* object = Target(TargetPatches());

        ApplyWritingNothing(object);

        EXPECT_TRUE(TexmapValidityIs(object, FOREVER));
        core()->DeleteNode(targetNode);
    }
}

// ---- Empty lists

TEST_F(MapChannelTest, EmptyListsOnAnObjectWithFacesWriteNothing) {
    const struct {
        const char* name;
        Object* (*target)();
        Interval texmapAfter;
    } targets[] = {
        {"triangle mesh", [] { return static_cast<Object*>(TargetTriangles()); }, kUpdatedTexmap},
        {"polygon mesh", [] { return static_cast<Object*>(TargetPolygons()); }, kUpdatedTexmap},
        {"patch object", [] { return static_cast<Object*>(TargetPatches()); }, FOREVER},
    };
    INode* shapeNode = core()->CreateObjectNode(new ShapeWithValidity);
    // Nothing picked and a shape picked must both end as empty lists. The cast gives the two
    // entries one common type.
    for (INode* picked : {static_cast<INode*>(nullptr), shapeNode}) {
        frame->SetUVWMesh(0, picked);
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(t.name) + (picked ? ", a shape picked" : ", nothing picked"));
            UseMapChannel(1);
            Object* obj = Target(t.target());

            ApplyWritingNothing(obj);

            // No records against some faces behaves like any other wrong count, with the same
            // validity per kind of object as in kCountMismatches.
            EXPECT_TRUE(TexmapValidityIs(obj, t.texmapAfter));
            core()->DeleteNode(targetNode);
        }
    }
}

TEST_F(MapChannelTest, EmptyListsOnAMeshWithoutFacesTurnTheChannelOnEmpty) {
    UseMapChannel(2);
    // No mesh is picked, so there are no records, and a mesh without faces matches that count: the
    // mapping goes ahead and turns on a channel with nothing in it.
    TriObject* tri = Target(NewTriObject(TargetPositions(4), {}));
    Apply(tri);
    Mesh& mesh = tri->GetMesh();
    EXPECT_TRUE(mesh.mapSupport(2));
    EXPECT_EQ(mesh.getNumMapVerts(2), 0);
    EXPECT_EQ(mesh.getNumMapFaces(2), 0);
    EXPECT_TRUE(TexmapValidityIs(tri, kUpdatedTexmap));

    PolyObject* poly = Target(NewPolyObject(TargetPositions(4), {}));
    Apply(poly);
    MNMesh& mm = poly->GetMesh();
    // Writing map 2 takes a map count of 3, and the map must be in use although it is empty.
    ASSERT_EQ(mm.MNum(), 3);
    EXPECT_FALSE(mm.M(2)->GetFlag(MN_DEAD));
    EXPECT_EQ(mm.M(2)->VNum(), 0);
    EXPECT_EQ(mm.M(2)->FNum(), 0);
    EXPECT_TRUE(TexmapValidityIs(poly, kUpdatedTexmap));
}

}  // namespace
