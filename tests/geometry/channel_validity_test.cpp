/*
 * Pins down how objects track the time interval over which each of their channels holds. The tests
 * cover narrowing and resetting a channel, the combined validity of the whole object, and what
 * copies and conversions inherit. They also cover a plane object, which answers alike whatever
 * channel is asked for.
 */
#include <gtest/gtest.h>

#include "hostsdk/plane_object.h"
#include "tests/support/scene_fixture.h"

namespace {

TEST(ChannelValidity, MeshKindsStartValidForeverAndNarrowPerChannel) {
    TriObject* tri = CreateNewTriObject();
    for (int c = 0; c < NUM_OBJ_CHANS; ++c) EXPECT_EQ(tri->ChannelValidity(0, c), FOREVER) << c;

    // Updates intersect: 0..100 with 50..200 leaves 50..100. The object's validity intersects its
    // channels, so 50..100 with -10..80 gives 50..80.
    tri->UpdateValidity(GEOM_CHAN_NUM, Interval(0, 100));
    tri->UpdateValidity(GEOM_CHAN_NUM, Interval(50, 200));
    tri->UpdateValidity(TOPO_CHAN_NUM, Interval(-10, 80));
    EXPECT_EQ(tri->ChannelValidity(0, GEOM_CHAN_NUM), Interval(50, 100));
    EXPECT_EQ(tri->ChannelValidity(0, TOPO_CHAN_NUM), Interval(-10, 80));
    EXPECT_EQ(tri->ChannelValidity(0, TEXMAP_CHAN_NUM), FOREVER);
    EXPECT_EQ(tri->ObjectValidity(0), Interval(50, 80));

    // Setting replaces the interval instead of narrowing it, so only the topology channel's
    // -10..80 still limits the object.
    tri->SetChannelValidity(GEOM_CHAN_NUM, FOREVER);
    EXPECT_EQ(tri->ObjectValidity(0), Interval(-10, 80));
    // Channel numbers outside 0 to NUM_OBJ_CHANS - 1 give NEVER.
    EXPECT_EQ(tri->ChannelValidity(0, NUM_OBJ_CHANS), NEVER);
    EXPECT_EQ(tri->ChannelValidity(0, -1), NEVER);
    tri->DeleteThis();
}

TEST(ChannelValidity, CopiesAndConversionsCarryTheValidity) {
    PolyObject* poly = CreateEditablePolyObject();
    poly->UpdateValidity(TEXMAP_CHAN_NUM, Interval(3, 4));
    Object* tri = poly->ConvertToType(0, triObjectClassID);
    EXPECT_EQ(tri->ChannelValidity(0, TEXMAP_CHAN_NUM), Interval(3, 4));
    RemapDir* remap = NewRemapDir();
    Object* copy = static_cast<Object*>(poly->Clone(*remap));
    remap->DeleteThis();
    EXPECT_EQ(copy->ChannelValidity(0, TEXMAP_CHAN_NUM), Interval(3, 4));
    // The conversion and the clone are separate objects, so each is deleted as well as the
    // original.
    copy->DeleteThis();
    tri->DeleteThis();
    poly->DeleteThis();
}

TEST(ChannelValidity, AnObjectWithoutChannelsAnswersWithItsOwnValidity) {
    PlaneObject plane;
    // The update to 0..1 has no effect on the answer, which stays FOREVER.
    plane.UpdateValidity(GEOM_CHAN_NUM, Interval(0, 1));
    EXPECT_EQ(plane.ChannelValidity(0, GEOM_CHAN_NUM), FOREVER);
}

}  // namespace
