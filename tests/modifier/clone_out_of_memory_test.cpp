#include <gtest/gtest.h>

#include <functional>

#include "modifier_support.h"
#include "tests/support/failing_heap.h"

// When the host heap cannot hold a copy or a new object, the plug-ins give none: never one
// without its parameter block, whose first call would fail. Every block taken is given back.

namespace {

struct MadeCase {
    const char* name;
    // Makes the original, with an animated value so that its block has keys to copy.
    std::function<ReferenceTarget*()> original;
    // Makes a new object through the class descriptor, as the host makes one.
    std::function<ReferenceTarget*()> fresh;
    // A call that reads the object's block: true when it gives the original's value.
    std::function<bool(ReferenceTarget*)> works;
};

const MadeCase kMade[] = {
    {"frame",
     [] {
         TavrinFrame* frame = NewFrame();
         GetCOREInterface()->SetAnimateMode(TRUE);
         frame->SetWidth(100, 4.0f);
         GetCOREInterface()->SetAnimateMode(FALSE);
         return frame;
     },
     [] { return static_cast<ReferenceTarget*>(NewFrame()); },
     [](ReferenceTarget* made) {
         auto* frame = static_cast<TavrinFrame*>(made);
         return frame->GetParamBlock(0) != nullptr && frame->GetWidth(50) == 2.0f &&
                frame->ObjectValidity(50) == Interval(50, 50);
     }},
    {"modifier",
     [] {
         TavrinModifier* mod = NewModifier();
         mod->pblock->SetValue(uvw_channel, 0, 7);
         return mod;
     },
     [] { return static_cast<ReferenceTarget*>(NewModifier()); },
     [](ReferenceTarget* made) {
         auto* mod = static_cast<TavrinModifier*>(made);
         return mod->GetParamBlock(0) != nullptr && mod->pblock->GetInt(uvw_channel) == 7 &&
                mod->LocalValidity(0) == FOREVER;
     }},
};

void PrintTo(const MadeCase& c, std::ostream* os) {
    *os << c.name;
}

class CloneOutOfMemory : public SceneTest, public testing::WithParamInterface<MadeCase> {};

TEST_P(CloneOutOfMemory, ACloneIsWholeOrNone) {
    ReferenceTarget* original = GetParam().original();
    ASSERT_NE(original, nullptr);
    RemapDir* remap = NewRemapDir();
    const long requests = HeapRequestsOf([&] { original->Clone(*remap)->DeleteMe(); });
    ASSERT_GT(requests, 1) << "the object and its block";

    int refused = 0;
    for (long granted = 0; granted < requests; ++granted) {
        SCOPED_TRACE(granted);
        const size_t blocks = HostHeapLiveBlocks();
        RefTargetHandle copy;
        {
            HeapRunsOutAfter runsOut(granted);
            copy = original->Clone(*remap);
        }
        if (!copy) {
            ++refused;
            EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "what the clone made is given back";
            continue;
        }
        EXPECT_TRUE(GetParam().works(copy)) << "a copy has a block of its own";
        copy->DeleteMe();
    }
    EXPECT_GE(refused, 2) << "the object or its block refused leaves no copy";
    RefTargetHandle copy = original->Clone(*remap);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(GetParam().works(copy));
    copy->DeleteMe();
    remap->DeleteThis();
    original->DeleteMe();
}

TEST_P(CloneOutOfMemory, ANewObjectHasItsBlockOrIsNone) {
    const long requests = HeapRequestsOf([&] { GetParam().fresh()->DeleteMe(); });
    ASSERT_GT(requests, 1) << "the object and its block";
    int refused = 0;
    for (long granted = 0; granted < requests; ++granted) {
        SCOPED_TRACE(granted);
        const size_t blocks = HostHeapLiveBlocks();
        ReferenceTarget* made;
        {
            HeapRunsOutAfter runsOut(granted);
            made = GetParam().fresh();
        }
        if (!made) {
            ++refused;
            EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "what was made is given back";
            continue;
        }
        EXPECT_NE(made->GetParamBlock(0), nullptr) << "a new object has its block";
        made->DeleteMe();
    }
    EXPECT_GE(refused, 2) << "the object or its block refused leaves no object";
}

INSTANTIATE_TEST_SUITE_P(Plugins, CloneOutOfMemory, testing::ValuesIn(kMade),
                         [](const testing::TestParamInfo<MadeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
