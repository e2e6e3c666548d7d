#include <gtest/gtest.h>

#include "map_channel_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_heap.h"

// When the host cannot size the channel, or the frame cannot fill its lists, the modifier
// writes nothing: the object keeps the channels it had, and every block taken is given back.

namespace {

struct OutOfMemoryCase {
    const char* name;
    Object* (*picked)();
    Object* (*target)();
    int channel;
};

// A polygon mesh whose map 1 is in use already, with corners of its own.
Object* PolygonsWithMapOneInUse() {
    PolyObject* poly = TargetPolygons();
    MNMesh& mm = poly->mm;
    mm.SetMapNum(2);
    MNMap& map = *mm.M(1);
    map.ClearFlag(MN_DEAD);
    map.setNumVerts(1);
    map.setNumFaces(3);
    return poly;
}

// A triangle mesh whose channel 2 is on already.
Object* TrianglesWithChannelTwoOn() {
    TriObject* tri = TargetTriangles();
    tri->mesh.setMapSupport(2);
    return tri;
}

const OutOfMemoryCase kCases[] = {
    {"triangle mesh", [] { return static_cast<Object*>(PickedTriangles()); },
     [] { return static_cast<Object*>(TargetTriangles()); }, 2},
    {"triangle mesh with the channel on", [] { return static_cast<Object*>(PickedTriangles()); },
     TrianglesWithChannelTwoOn, 2},
    // The five-cornered polygon needs memory of its own in the map.
    {"polygon mesh", [] { return static_cast<Object*>(PickedPolygons()); },
     [] { return static_cast<Object*>(TargetPolygons()); }, 5},
    {"polygon mesh with the map in use", [] { return static_cast<Object*>(PickedPolygons()); },
     PolygonsWithMapOneInUse, 1},
    {"patch object", [] { return static_cast<Object*>(PickedPatches()); },
     [] { return static_cast<Object*>(TargetPatches()); }, 3},
};

class OutOfMemory : public MapChannelTest, public testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemory, TheModifierWritesAllOrNothing) {
    const OutOfMemoryCase& c = GetParam();
    PickMesh(c.picked());
    UseMapChannel(c.channel);
    Object* mapped = Target(c.target());
    Apply(mapped);
    const std::string written = DumpChannels(mapped);
    core()->DeleteNode(targetNode);

    int refused = 0;
    // The heap grants ever more requests until the mapping is written.
    for (long granted = 0;; ++granted) {
        Object* obj = Target(c.target());
        const std::string before = DumpChannels(obj);
        const size_t blocks = HostHeapLiveBlocks();
        {
            HeapRunsOutAfter runsOut(granted);
            Apply(obj);
        }
        const std::string after = DumpChannels(obj);
        const bool done = after == written;
        if (!done) {
            ++refused;
            EXPECT_EQ(after, before) << "after " << granted << " requests";
            EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "after " << granted << " requests";
        }
        core()->DeleteNode(targetNode);
        if (done) break;
        ASSERT_LT(granted, 100) << "the mapping was never written";
    }
    EXPECT_GT(refused, 1) << "the frame's lists and the channel both need memory";
}

INSTANTIATE_TEST_SUITE_P(Targets, OutOfMemory, testing::ValuesIn(kCases), ByCaseName());

}  // namespace
