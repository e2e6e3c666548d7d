/*
 * Checks that size and channel limits follow the loaded plug-in's own parameter definitions. The
 * tests edit a live definition through NarrowedRange, call the check again and expect the new
 * limits in its answer; an empty answer means the number is taken.
 */
#include "host/app/number_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/app/plugin_ids.h"
#include "hostsdk/class_directory.h"
#include "tests/support/scene_fixture.h"

using namespace plugin_ids;

namespace {

// A parameter's definition in a loaded plug-in's block descriptor, its range narrowed for the
// test and given back after it.
class NarrowedRange {
public:
    // Leaves def null when the class, the block or the parameter is not found, so a test must
    // check def before using it. The cast gives write access to the plug-in's own definition, not
    // to a copy.
    NarrowedRange(SClass_ID superClass, const Class_ID& classID, BlockID block, ParamID id) {
        ClassDesc* cd = ClassDirectory::Get().FindClass(superClass, classID);
        for (int i = 0; cd && i < cd->NumParamBlockDescs(); ++i) {
            ParamBlockDesc2* pbd = cd->GetParamBlockDesc(i);
            if (pbd && pbd->ID == block && pbd->IDtoIndex(id) >= 0)
                def = const_cast<ParamDef*>(&pbd->GetParamDef(pbd->IDtoIndex(id)));
        }
        if (def) kept = *def;
    }
    ~NarrowedRange() {
        // Runs also when a fatal check ends the test early, so narrowed limits do not reach later
        // tests.
        if (def) *def = kept;
    }
    NarrowedRange(const NarrowedRange&) = delete;
    NarrowedRange& operator=(const NarrowedRange&) = delete;

    ParamDef* def = nullptr;
    ParamDef kept;
};

class NumberChecks : public SceneTest {};

TEST_F(NumberChecks, FrameSizesTakeTheFramesOwnRanges) {
    for (ParamID id : {kFrameWidth, kFrameLength, kFrameHeight}) {
        // Puts v in the dimension under test and 1 in the other two; 1 lies within both 0 to 65535
        // and 0.5 to 10, so only v can be refused.
        auto sizes = [id](float v) {
            return FrameSizeProblem("--size", id == kFrameWidth ? v : 1, id == kFrameLength ? v : 1,
                                    id == kFrameHeight ? v : 1);
        };
        EXPECT_EQ(sizes(65535), "") << id;
        EXPECT_EQ(sizes(65536), "--size: 65536 is not a size the frame takes (0 to 65535)") << id;
        NarrowedRange range(kFrameSuperClass, kFrameClass, kFrameParams, id);
        ASSERT_NE(range.def, nullptr) << id;
        ASSERT_TRUE(range.def->has_range);
        range.def->range_low.f = 0.5f;
        range.def->range_high.f = 10;
        EXPECT_EQ(sizes(10), "") << id;
        EXPECT_EQ(sizes(11), "--size: 11 is not a size the frame takes (0.5 to 10)") << id;
        EXPECT_EQ(sizes(0.25f), "--size: 0.25 is not a size the frame takes (0.5 to 10)") << id;
        EXPECT_EQ(sizes(std::nanf("")), "--size: nan is not a number") << id;
    }
}

TEST_F(NumberChecks, ChannelsAreTheModifiersOwnRange) {
    EXPECT_EQ(ChannelProblem("--channel", 99), "");
    EXPECT_EQ(ChannelProblem("--channel", 0), "--channel: 0 is not a map channel (1 to 99)");
    NarrowedRange range(kModifierSuperClass, kModifierClass, kModifierParams, kModifierChannel);
    ASSERT_NE(range.def, nullptr);
    ASSERT_TRUE(range.def->has_range);
    // The channel is an integer, so its limits are in the i member, where the frame sizes use f.
    range.def->range_low.i = 2;
    range.def->range_high.i = 5;
    EXPECT_EQ(ChannelProblem("--channel", 5), "");
    EXPECT_EQ(ChannelProblem("--channel", 1), "--channel: 1 is not a map channel (2 to 5)");
    EXPECT_EQ(ChannelProblem("--channel", 6), "--channel: 6 is not a map channel (2 to 5)");
}

}  // namespace
