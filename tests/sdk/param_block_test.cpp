/*
 * Checks the storage behind a parameter block: defaults, typed access by id, accessor calls, node
 * references, keys and cloning. The fixture builds an owner whose block is made from a global
 * descriptor, and the tests set values and read them back through the block. A recording accessor
 * and the owner's change counter show who hears of a set. Animate mode is global state, so a test
 * that turns it on turns it off again before plain sets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hostsdk/core_interface.h"
#include "test_class.h"
#include "tests/support/case_name.h"

namespace {

// p_owned_node is kept in the owner's reference 1 and p_own_node in the block's own; the tests
// compare the two.
enum { p_size, p_count, p_owned_node, p_own_node };

// Records each call: the accessor runs after the value is stored, so it sees the new value.
class RecordingAccessor : public PBAccessor {
public:
    void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override {
        // Unchecked cast: this accessor works only for blocks owned by a BlockOwner.
        IParamBlock2* block = static_cast<BlockOwner*>(owner)->block;
        // The size is read back at the time of the set. For p_size it must equal v; for another
        // parameter it is just the current size.
        calls.push_back({id, t, tabIndex, v, block->GetFloat(p_size, t)});
    }
    struct Call {
        ParamID id;
        TimeValue t;
        int tabIndex;
        PB2Value v;
        float storedSize;
    };
    std::vector<Call> calls;
};

// Accessor and class come before the descriptor, whose constructor uses their addresses; globals
// in one file are built in order.
RecordingAccessor accessor;
TestClassDesc blockClass("Blocks", 10);
// clang-format off
ParamBlockDesc2 blockParams(3, "TestParams", 0, &blockClass, P_AUTO_CONSTRUCT, 0,
    p_size, "size", TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 1.5f, p_accessor, &accessor, p_end,
    p_count, "count", TYPE_INT, 0, 0, p_default, 7, p_accessor, &accessor, p_end,
    p_owned_node, "owned_node", TYPE_INODE, P_OWNERS_REF, 0, p_refno, 1, p_accessor, &accessor, p_end,
    p_own_node, "own_node", TYPE_INODE, 0, 0, p_end,
    p_end);
// clang-format on

class ParamBlockTest : public testing::Test {
protected:
    void SetUp() override {
        ResetScene();
        accessor.calls.clear();
        owner = new BlockOwner(blockClass);
        block = owner->block;
    }
    void TearDown() override {
        // This owner was put in no node, so the test has to delete it itself.
        owner->DeleteMe();
        ResetScene();
    }
    // A node without an object is enough here, as the tests only refer to it.
    INode* NewNode() { return GetCOREInterface()->CreateObjectNode(nullptr); }

    BlockOwner* owner = nullptr;
    IParamBlock2* block = nullptr;
};

TEST_F(ParamBlockTest, AutoConstructionInstallsTheBlockWithItsDefaults) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->ID(), 3);
    EXPECT_EQ(block->GetOwner(), owner);
    EXPECT_EQ(block->GetFloat(p_size), 1.5f);
    EXPECT_EQ(block->GetInt(p_count), 7);
    EXPECT_EQ(block->GetINode(p_owned_node), nullptr);
    EXPECT_EQ(block->GetINode(p_own_node), nullptr);
}

TEST_F(ParamBlockTest, ValuesAreTypedAndKeyedByParameterId) {
    float f = 0;
    int i = 0;
    Interval valid = FOREVER;
    EXPECT_FALSE(block->GetValue(p_count, 0, f, valid)) << "count is an int";
    EXPECT_FALSE(block->GetValue(p_size, 0, i, valid)) << "size is a float";
    // The literal 3 picks the int overload, and the block does not convert it to float.
    EXPECT_FALSE(block->SetValue(p_size, 0, 3)) << "an int into a float parameter";
    EXPECT_FALSE(block->GetValue(42, 0, f, valid)) << "no such parameter";
    // The last argument is an index into a table; a plain parameter has none, so 1 is refused.
    EXPECT_FALSE(block->GetValue(p_size, 0, f, valid, 1)) << "no tables in this host";
    EXPECT_TRUE(block->SetValue(p_count, 0, 3));
    EXPECT_EQ(block->GetInt(p_count), 3);
    // The interval went only into reads that failed, and a failed read must leave it as it was.
    EXPECT_EQ(valid, FOREVER);
}

TEST_F(ParamBlockTest, EverySetCallsTheAccessorWithTheStoredValueThenNotifiesTheOwner) {
    block->SetValue(p_size, 20, 4.0f);
    block->SetValue(p_count, 30, 9);
    ASSERT_EQ(accessor.calls.size(), 2u);
    EXPECT_EQ(accessor.calls[0].id, p_size);
    // The accessor gets the time of the set even though the value is not animated.
    EXPECT_EQ(accessor.calls[0].t, 20);
    EXPECT_EQ(accessor.calls[0].v.f, 4.0f);
    EXPECT_EQ(accessor.calls[0].storedSize, 4.0f);
    EXPECT_EQ(accessor.calls[1].v.i, 9);
    // Two sets, two notifications: one for each.
    EXPECT_EQ(owner->changes, 2);
}

TEST_F(ParamBlockTest, OwnersReferenceParametersLiveInTheOwnersReference) {
    INode* node = NewNode();
    // Of the two node parameters, p_owned_node does not count, because the owner holds that
    // reference.
    EXPECT_EQ(block->NumRefs(), 1) << "only the block's own node parameter is its reference";
    block->SetValue(p_owned_node, 0, node);
    EXPECT_EQ(owner->node, node);
    EXPECT_EQ(owner->GetReference(1), node);
    EXPECT_EQ(block->GetINode(p_owned_node), node);
    EXPECT_EQ(accessor.calls.back().v.n, node);
    // The cast selects the overload for nodes.
    block->SetValue(p_owned_node, 0, static_cast<INode*>(nullptr));
    EXPECT_EQ(owner->node, nullptr);
    EXPECT_EQ(GetCOREInterface()->NumSceneNodes(), 1) << "dropping a node never deletes it";
}

TEST_F(ParamBlockTest, DeletingANodeEmptiesTheParametersThatHeldIt) {
    INode* node = NewNode();
    block->SetValue(p_own_node, 0, node);
    block->SetValue(p_owned_node, 0, node);
    GetCOREInterface()->DeleteNode(node);
    // The block's own reference and the owner's are cleared by different holders, so both paths
    // are checked.
    EXPECT_EQ(block->GetINode(p_own_node), nullptr);
    EXPECT_EQ(block->GetINode(p_owned_node), nullptr);
}

// The size, 1.5 until a key of 11.5 is set at 100 in animate mode.
class AnimatedParameter : public ParamBlockTest {
protected:
    void SetUp() override {
        ParamBlockTest::SetUp();
        GetCOREInterface()->SetAnimateMode(TRUE);
        block->SetValue(p_size, 100, 11.5f);
        GetCOREInterface()->SetAnimateMode(FALSE);
    }
};

// One set makes two keys: without the key of 1.5 at 0, the new value would hold at all times.
TEST_F(AnimatedParameter, AnimateModeSetsAKeyAndKeepsTheOldValueAtTime0) {
    EXPECT_EQ(block->GetKeyCount(p_size), 2) << "a key at 100 and the old value kept at 0";
}

struct SampleCase {
    const char* name;
    TimeValue t;
    float value;
    Interval valid;
};

// Between the keys the value is linear: at 50 it is 1.5 + (11.5 - 1.5) * 50 / 100 = 6.5, valid for
// that instant alone. Up to the first key and from the last one on it is constant, so validity is
// open on that side.
const SampleCase kSamples[] = {
    {"before the first key", -50, 1.5f, Interval(TIME_NegInfinity, 0)},
    {"at the first key", 0, 1.5f, Interval(TIME_NegInfinity, 0)},
    {"between the keys", 50, 6.5f, Interval(50, 50)},
    {"at the last key", 100, 11.5f, Interval(100, TIME_PosInfinity)},
    {"after the last key", 400, 11.5f, Interval(100, TIME_PosInfinity)},
};

class AnimatedParameterSample : public AnimatedParameter,
                                public testing::WithParamInterface<SampleCase> {};

TEST_P(AnimatedParameterSample, HasTheValueOfItsTimeAndNarrowsValidity) {
    ASSERT_EQ(block->GetKeyCount(p_size), 2);
    float v = 0;
    // Starts as wide as possible, because GetValue narrows the interval it is given.
    Interval valid = FOREVER;
    block->GetValue(p_size, GetParam().t, v, valid);
    EXPECT_EQ(v, GetParam().value);
    EXPECT_EQ(valid, GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Times, AnimatedParameterSample, testing::ValuesIn(kSamples), ByCaseName());

TEST_F(ParamBlockTest, SettingAnAnimatedValueOutsideAnimateModeMovesTheWholeCurve) {
    GetCOREInterface()->SetAnimateMode(TRUE);
    block->SetValue(p_size, 100, 11.5f);
    GetCOREInterface()->SetAnimateMode(FALSE);
    block->SetValue(p_size, 100, 12.5f);  // the key at 100 changes
    EXPECT_EQ(block->GetFloat(p_size, 100), 12.5f);
    EXPECT_EQ(block->GetFloat(p_size, 0), 1.5f);
    // At 50 the curve stands at 7, halfway between 1.5 and 12.5. Setting 17 adds 10 to the keys,
    // so the value at 0 becomes 11.5 and no key is added.
    block->SetValue(p_size, 50, 17.0f);  // between keys: everything shifts by the difference
    EXPECT_EQ(block->GetFloat(p_size, 50), 17.0f);
    EXPECT_EQ(block->GetFloat(p_size, 0), 11.5f);
    EXPECT_EQ(block->GetKeyCount(p_size), 2);
}

TEST_F(ParamBlockTest, AValueSetOutsideAnimateModeIsNotAnimated) {
    block->SetValue(p_size, 100, 3.0f);
    EXPECT_EQ(block->GetKeyCount(p_size), 0);
    // With no keys the time passed to SetValue has no effect: the value holds at -1000 as well.
    EXPECT_EQ(block->GetFloat(p_size, -1000), 3.0f);
}

TEST_F(ParamBlockTest, CloneCopiesValuesAndKeysAndIsIndependent) {
    INode* node = NewNode();
    block->SetValue(p_own_node, 0, node);
    block->SetValue(p_count, 0, 4);
    GetCOREInterface()->SetAnimateMode(TRUE);
    block->SetValue(p_size, 100, 11.5f);
    GetCOREInterface()->SetAnimateMode(FALSE);

    RemapDir* remap = NewRemapDir();
    IParamBlock2* copy = static_cast<IParamBlock2*>(block->Clone(*remap));
    // The map is needed only while cloning; the copy is used after it is gone.
    remap->DeleteThis();
    BlockOwner* other = new BlockOwner(blockClass);
    // The new owner already has a block of its own in reference 0, and the copy takes its place.
    other->ReplaceReference(0, copy);
    EXPECT_EQ(copy->GetOwner(), other) << "the owner is the first maker to refer to it";
    // 6.5 halfway shows that the values of both keys came across, not just their number.
    EXPECT_EQ(copy->GetFloat(p_size, 50), 6.5f);
    EXPECT_EQ(copy->GetKeyCount(p_size), 2);
    EXPECT_EQ(copy->GetInt(p_count), 4);
    EXPECT_EQ(copy->GetINode(p_own_node), node) << "nodes are shared, not copied";

    copy->SetValue(p_count, 0, 5);
    EXPECT_EQ(block->GetInt(p_count), 4);
    // The fixture deletes only its own owner, so this second one is deleted here.
    other->DeleteMe();
}

}  // namespace
