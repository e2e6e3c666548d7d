/*
 * Exercises the host's core interface on a scene: node naming, the reference a node holds to its
 * object, selection, deletion and reset. Tests hand small Named objects to CreateObjectNode and
 * read the resulting nodes back through the interface. The fixture resets the scene on both sides
 * of a test, since fixed names such as Frame001 and exact node counts depend on starting from an
 * empty one.
 */
#include "hostsdk/core_interface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Named : public HelperObject {
public:
    explicit Named(const char* base) : base(base) {}
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    // The node's name starts from base, which is kept as a bare pointer, so the string must
    // outlive the object; the tests pass literals.
    void InitNodeName(CStr& s) override { s = base; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    const char* base;
};

class CoreInterfaceTest : public testing::Test {
protected:
    void SetUp() override { ResetScene(); }
    void TearDown() override { ResetScene(); }
    Interface* ip = GetCOREInterface();
};

TEST_F(CoreInterfaceTest, NewNodesAreNamedFromTheirObjectAndMadeUnique) {
    INode* a = ip->CreateObjectNode(new Named("Frame"));
    INode* b = ip->CreateObjectNode(new Named("Frame"));
    INode* c = ip->CreateObjectNode(new Named("Mesh"));
    EXPECT_STREQ(a->GetName(), "Frame001");
    EXPECT_STREQ(b->GetName(), "Frame002");
    EXPECT_STREQ(c->GetName(), "Mesh001");
    // Deleting a frees the number 001, and the next Frame takes that gap instead of going on to
    // Frame003.
    ip->DeleteNode(a);
    EXPECT_STREQ(ip->CreateObjectNode(new Named("Frame"))->GetName(), "Frame001");
    EXPECT_EQ(ip->GetINodeByName("Frame002"), b);
}

TEST_F(CoreInterfaceTest, ANodeHoldsItsObjectAsReferenceZero) {
    Named* obj = new Named("Thing");
    INode* node = ip->CreateObjectNode(obj);
    EXPECT_EQ(node->GetObjectRef(), obj);
    EXPECT_EQ(node->GetReference(0), obj);
    EXPECT_EQ(obj->NumDependents(), 1);
}

TEST_F(CoreInterfaceTest, SelectionFollowsSelectAndClear) {
    INode* a = ip->CreateObjectNode(new Named("A"));
    INode* b = ip->CreateObjectNode(new Named("B"));
    EXPECT_EQ(ip->GetSelNodeCount(), 0);
    ip->SelectNode(a);
    // A second argument of 0 adds to the selection, and selecting b twice still counts it once.
    // Without the argument, as further down, the selection is replaced.
    ip->SelectNode(b, 0);
    ip->SelectNode(b, 0);
    ASSERT_EQ(ip->GetSelNodeCount(), 2);
    EXPECT_EQ(ip->GetSelNode(0), a);
    EXPECT_TRUE(b->Selected());
    ip->SelectNode(b);
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_FALSE(a->Selected());
    ip->DeleteNode(b);
    EXPECT_EQ(ip->GetSelNodeCount(), 0);
    EXPECT_EQ(ip->GetSelNode(0), nullptr);
}

TEST_F(CoreInterfaceTest, DeletingANodeFreesItsObjectAndDropsEveryReferenceToIt) {
    INode* target = ip->CreateObjectNode(new Named("Target"));
    INode* holder = ip->CreateObjectNode(new Named("Holder"));
    // Taken once both nodes exist, so a lower count at the end shows what the deletion released.
    const size_t blocks = HostHeapLiveBlocks();
    // A second node that refers to the first, as a picking object would.
    class Picker : public ReferenceTarget {
    public:
        int NumRefs() override { return 1; }
        RefTargetHandle GetReference(int) override { return picked; }
        void SetReference(int, RefTargetHandle t) override { picked = static_cast<INode*>(t); }
        RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
            // The handler only counts the message. SetReference is the one place that writes
            // picked, so its null after the deletion shows the host cleared the reference through
            // there.
            deleted += m == REFMSG_TARGET_DELETED;
            return REF_SUCCEED;
        }
        INode* picked = nullptr;
        int deleted = 0;
    } picker;
    picker.ReplaceReference(0, target);
    ip->DeleteNode(target);
    EXPECT_EQ(picker.deleted, 1);
    EXPECT_EQ(picker.picked, nullptr);
    EXPECT_EQ(ip->NumSceneNodes(), 1);
    EXPECT_EQ(ip->GetSceneNode(0), holder);
    EXPECT_LT(HostHeapLiveBlocks(), blocks) << "the node and its object are freed";
}

TEST_F(CoreInterfaceTest, ResetReturnsTimeAndAnimateModeToTheStart) {
    ip->SetTime(160);
    ip->SetAnimateMode(TRUE);
    EXPECT_TRUE(Animating());
    ResetScene();
    EXPECT_EQ(ip->GetTime(), 0);
    EXPECT_FALSE(Animating());
}

}  // namespace
