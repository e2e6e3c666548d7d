/*
 * Checks what a parameter block does with values it cannot store as given. Numbers beyond a
 * parameter's range are clamped, while NaN and nodes that would close a loop of references are
 * refused. The tests use a block whose owner stands in a node of its own, so that node already
 * refers to the owner. A shared accessor and a change counter in the owner show that a refused
 * value leaves no trace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hostsdk/core_interface.h"
#include "test_class.h"
#include "tests/support/case_name.h"

namespace {

// The two node parameters differ in who refers to the node: p_owned is kept in the owner's
// reference 1, p_own in the block itself.
enum { p_length, p_channel, p_owned, p_own };

// Notes the id of each parameter set. One instance serves the four parameters and outlives the
// tests, so its list must be emptied before it is checked.
class CountingAccessor : public PBAccessor {
public:
    void Set(PB2Value&, ReferenceMaker*, ParamID id, int, TimeValue) override { ids.push_back(id); }
    std::vector<ParamID> ids;
};

// These two stand above the descriptor because globals of one file are constructed in order, and
// its constructor takes the address of both.
CountingAccessor counting;
TestClassDesc limitsClass("Limits", 11);
// clang-format off
ParamBlockDesc2 limitsParams(0, "LimitParams", 0, &limitsClass, P_AUTO_CONSTRUCT, 0,
    p_length, "length", TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.0f, p_range, 0.0f, 65535.0f, p_accessor, &counting, p_end,
    p_channel, "channel", TYPE_INT, 0, 0,
        p_default, 1, p_range, 1, 99, p_accessor, &counting, p_end,
    p_owned, "owned", TYPE_INODE, P_OWNERS_REF, 0, p_refno, 1, p_accessor, &counting, p_end,
    p_own, "own", TYPE_INODE, 0, 0, p_accessor, &counting, p_end,
    p_end);
// clang-format on

// A helper object owning the block (reference 0) and a node kept for it (reference 1); it can
// be put in a node of its own, which it then must not refer to.
class LimitsOwner : public HelperObject {
public:
    // The new block arrives through SetReference(0), the number given after P_AUTO_CONSTRUCT. The
    // null initializer of block runs before this body, so it does not wipe the pointer.
    LimitsOwner() { limitsClass.MakeAutoParamBlocks(this); }
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override {
        return i == 0 ? static_cast<RefTargetHandle>(block) : i == 1 ? node : nullptr;
    }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0) block = static_cast<IParamBlock2*>(t);
        if (i == 1) node = static_cast<INode*>(t);
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        // Other messages are let pass, so the counter stands for value changes.
        if (m == REFMSG_CHANGE) ++changes;
        return REF_SUCCEED;
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }

    IParamBlock2* block = nullptr;
    INode* node = nullptr;
    int changes = 0;
};

class ParamBlockLimits : public testing::Test {
protected:
    void SetUp() override {
        ResetScene();
        counting.ids.clear();
        owner = new LimitsOwner;
        // From here on ownNode refers to the owner, which the loop test depends on.
        ownNode = GetCOREInterface()->CreateObjectNode(owner);
        block = owner->block;
    }
    void TearDown() override { ResetScene(); }

    LimitsOwner* owner = nullptr;
    INode* ownNode = nullptr;
    IParamBlock2* block = nullptr;
};

const float kInf = std::numeric_limits<float>::infinity();

struct FloatCase {
    const char* name;
    float set, stored;
};

const FloatCase kFloats[] = {
    {"within", 12.5f, 12.5f},     {"below", -1.0f, 0.0f},          {"above", 70000.0f, 65535.0f},
    {"infinity", kInf, 65535.0f}, {"minus infinity", -kInf, 0.0f}, {"the top", 65535.0f, 65535.0f},
};

class FloatValueInARange : public ParamBlockLimits,
                           public testing::WithParamInterface<FloatCase> {};

TEST_P(FloatValueInARange, IsClampedToTheRange) {
    // Clamping counts as success: SetValue returns true although 70000 is stored as 65535.
    EXPECT_TRUE(block->SetValue(p_length, 0, GetParam().set));
    EXPECT_EQ(block->GetFloat(p_length), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, FloatValueInARange, testing::ValuesIn(kFloats), ByCaseName());

struct IntCase {
    const char* name;
    int set, stored;
};

// The range is 1 to 99, so 0 already lies below it and becomes 1.
const IntCase kInts[] = {
    {"within", 5, 5},
    {"0", 0, 1},
    {"below 0", -40, 1},
    {"above", 100, 99},
    {"the largest int", 2147483647, 99},
};

class IntValueInARange : public ParamBlockLimits, public testing::WithParamInterface<IntCase> {};

TEST_P(IntValueInARange, IsClampedToTheRange) {
    EXPECT_TRUE(block->SetValue(p_channel, 0, GetParam().set));
    EXPECT_EQ(block->GetInt(p_channel), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, IntValueInARange, testing::ValuesIn(kInts), ByCaseName());

// In animate mode the value goes into a key at 100; -3 must come back as 0, the low end of the
// range.
TEST_F(ParamBlockLimits, AKeyIsClampedLikeAPlainValue) {
    GetCOREInterface()->SetAnimateMode(TRUE);
    block->SetValue(p_length, 100, -3.0f);
    GetCOREInterface()->SetAnimateMode(FALSE);
    EXPECT_EQ(block->GetFloat(p_length, 100), 0.0f);
}

// NaN compares false with both ends of a range, so a clamp made of comparisons alone would let it
// through.
TEST_F(ParamBlockLimits, NaNIsNoValueOfARangeAndIsRefused) {
    block->SetValue(p_length, 0, 4.0f);
    counting.ids.clear();
    // Counted after the valid 4 was set, since that set notifies the owner too.
    const int changes = owner->changes;
    EXPECT_FALSE(block->SetValue(p_length, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(block->GetFloat(p_length), 4.0f);
    EXPECT_TRUE(counting.ids.empty());
    EXPECT_EQ(owner->changes, changes);
}

TEST_F(ParamBlockLimits, ANodeThatWouldReferToTheOwnerIsRefusedAndNothingChanges) {
    INode* other = GetCOREInterface()->CreateObjectNode(nullptr);
    // Both parameters first get a harmless node, so a refusal that emptied them could be told from
    // one that kept the old value.
    ASSERT_TRUE(block->SetValue(p_owned, 0, other));
    ASSERT_TRUE(block->SetValue(p_own, 0, other));
    counting.ids.clear();
    const int changes = owner->changes;
    // The owner's own node refers to the owner: either reference would close a loop.
    EXPECT_FALSE(block->SetValue(p_owned, 0, ownNode));
    // Here the loop would run from the owner to its block, to ownNode and back; with p_owned it
    // skips the block.
    EXPECT_FALSE(block->SetValue(p_own, 0, ownNode));
    EXPECT_EQ(block->GetINode(p_owned), other);
    EXPECT_EQ(block->GetINode(p_own), other);
    EXPECT_TRUE(counting.ids.empty()) << "no accessor ran";
    EXPECT_EQ(owner->changes, changes) << "nobody was told of a change";
}

}  // namespace
