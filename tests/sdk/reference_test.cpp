/*
 * Exercises the links between the makers of references and their targets: dependents lists,
 * refused loops, the spread of messages, deletion and cloning. Recorder can stand at either end of
 * a link, so a test reads the graph from its slots and the traffic from its log. Many objects live
 * on the stack and must not be deleted by the reference system, so their links are undone with
 * FALSE as the last argument; objects made with new go through DeleteMe or a replacement with
 * TRUE.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsdk/core_interface.h"
#include "hostsdk/reference_target.h"

namespace {

// A target with a fixed number of references that records every message it gets and answers
// with a chosen result.
class Recorder : public ReferenceTarget {
public:
    explicit Recorder(int refCount = 2) : refs(refCount, nullptr) {}
    ~Recorder() override { ++destroyed; }

    int NumRefs() override { return static_cast<int>(refs.size()); }
    RefTargetHandle GetReference(int i) override {
        // An index out of range reads as null, and SetReference ignores one.
        return i >= 0 && i < NumRefs() ? refs[i] : nullptr;
    }
    void SetReference(int i, RefTargetHandle t) override {
        if (i >= 0 && i < NumRefs()) refs[i] = t;
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle from, PartID&,
                               RefMessage message) override {
        // Logged before the answer is given, so a handler that stops a message still shows that it
        // got it. The slots are not cleared here, even when the target is being deleted.
        got.push_back({from, message});
        return answer;
    }

    struct Got {
        // Only good for comparing addresses, since the sender may be gone by the time the log is
        // read.
        RefTargetHandle from;
        RefMessage message;
    };
    std::vector<RefTargetHandle> refs;
    std::vector<Got> got;
    RefResult answer = REF_SUCCEED;
    // Shared by all tests and not reset, so tests compare it with a value taken beforehand.
    static int destroyed;
};
int Recorder::destroyed = 0;

int Count(const std::vector<Recorder::Got>& got, RefMessage m) {
    int n = 0;
    for (const auto& g : got) n += g.message == m;
    return n;
}

TEST(References, ReplaceReferenceKeepsTheDependentsLists) {
    Recorder a, b, maker;
    maker.ReplaceReference(0, &a);
    // Dependents are counted per reference, not per maker: two slots on the same target make 2,
    // and giving up one leaves 1.
    maker.ReplaceReference(1, &a);
    EXPECT_EQ(a.NumDependents(), 2);
    // FALSE keeps the old target alive even when its last dependent goes, as happens to a below; a
    // and b are on the stack.
    maker.ReplaceReference(0, &b, FALSE);
    EXPECT_EQ(a.NumDependents(), 1);
    EXPECT_EQ(b.NumDependents(), 1);
    EXPECT_EQ(maker.GetReference(0), &b);
    maker.ReplaceReference(1, nullptr, FALSE);
    EXPECT_EQ(a.NumDependents(), 0);
    maker.ReplaceReference(0, nullptr, FALSE);
}

TEST(References, AReferenceThatWouldCloseALoopIsRefused) {
    Recorder a, b, c;
    a.ReplaceReference(0, &b);
    b.ReplaceReference(0, &c);
    // With a -> b -> c in place, c -> a would close the ring. The refusal must leave no trace at
    // either end: the slot stays null and a gains no dependent.
    EXPECT_EQ(c.ReplaceReference(0, &a), REF_FAIL);
    EXPECT_EQ(c.GetReference(0), nullptr);
    EXPECT_EQ(a.NumDependents(), 0);
    EXPECT_EQ(a.ReplaceReference(1, &a), REF_FAIL) << "nor a reference to itself";
    EXPECT_EQ(c.ReplaceReference(0, &b), REF_FAIL);
    b.ReplaceReference(0, nullptr, FALSE);
    a.ReplaceReference(0, nullptr, FALSE);
}

TEST(References, ReplacingWithDeleteOldFreesATargetLeftWithoutDependents) {
    Recorder maker;
    // On the heap because the last replacement with TRUE deletes it; the pointer must not be used
    // after that.
    Recorder* shared = new Recorder;
    Recorder other;
    other.ReplaceReference(0, shared);
    maker.ReplaceReference(0, shared);
    const int before = Recorder::destroyed;
    maker.ReplaceReference(0, nullptr, TRUE);
    EXPECT_EQ(Recorder::destroyed, before) << "another dependent still holds it";
    other.ReplaceReference(0, nullptr, TRUE);
    EXPECT_EQ(Recorder::destroyed, before + 1);
}

TEST(References, NotificationsPropagateWhileHandlersSucceed) {
    // source <- middle <- top: a change of source reaches top through middle.
    Recorder source, middle, top;
    middle.ReplaceReference(0, &source);
    top.ReplaceReference(0, &middle);
    source.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    ASSERT_EQ(middle.got.size(), 1u);
    EXPECT_EQ(middle.got[0].from, &source);
    ASSERT_EQ(top.got.size(), 1u);
    // Each step names its immediate sender, so top sees middle and not source, where the change
    // began.
    EXPECT_EQ(top.got[0].from, &middle);
    middle.ReplaceReference(0, nullptr, FALSE);
    top.ReplaceReference(0, nullptr, FALSE);
}

struct StopCase {
    const char* name;
    RefResult answer;
};

const StopCase kStops[] = {
    {"REF_STOP", REF_STOP}, {"REF_DONTCARE", REF_DONTCARE}, {"REF_FAIL", REF_FAIL}};

class PropagationStops : public testing::TestWithParam<StopCase> {};

TEST_P(PropagationStops, AtAHandlerThatDoesNotSucceed) {
    Recorder source, middle, top;
    middle.ReplaceReference(0, &source);
    top.ReplaceReference(0, &middle);
    // Middle still receives the message; its answer only decides whether top hears of it.
    middle.answer = GetParam().answer;
    source.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(middle.got.size(), 1u);
    EXPECT_TRUE(top.got.empty());
    middle.ReplaceReference(0, nullptr, FALSE);
    top.ReplaceReference(0, nullptr, FALSE);
}

INSTANTIATE_TEST_SUITE_P(Answers, PropagationStops, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(References, NoPropagationWhenNotAsked) {
    Recorder source, middle, top;
    middle.ReplaceReference(0, &source);
    top.ReplaceReference(0, &middle);
    // NOTIFY_ALL is spelled out only to reach the last argument, which turns propagation off.
    source.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, FALSE);
    EXPECT_EQ(middle.got.size(), 1u);
    EXPECT_TRUE(top.got.empty());
    middle.ReplaceReference(0, nullptr, FALSE);
    top.ReplaceReference(0, nullptr, FALSE);
}

TEST(References, DeletingATargetTellsItsDependentsOnceAndDropsEveryReferenceToIt) {
    Recorder* doomed = new Recorder;
    Recorder a, b, watcherOfA;
    a.ReplaceReference(0, doomed);
    a.ReplaceReference(1, doomed);
    b.ReplaceReference(1, doomed);
    // Recorder answers REF_SUCCEED, which would pass a change on to this watcher, so its empty log
    // shows that deletion is treated differently.
    watcherOfA.ReplaceReference(0, &a);
    doomed->DeleteMe();
    EXPECT_EQ(Count(a.got, REFMSG_TARGET_DELETED), 1);
    EXPECT_EQ(Count(b.got, REFMSG_TARGET_DELETED), 1);
    EXPECT_TRUE(watcherOfA.got.empty()) << "deletion is not passed on";
    // Recorder does not clear its own slots on the message, so the nulls come from the reference
    // system.
    EXPECT_EQ(a.GetReference(0), nullptr);
    EXPECT_EQ(a.GetReference(1), nullptr);
    EXPECT_EQ(b.GetReference(1), nullptr);
    watcherOfA.ReplaceReference(0, nullptr, FALSE);
}

TEST(References, DeletingAMakerReleasesTheTargetsOnlyItHeld) {
    Recorder* maker = new Recorder;
    Recorder* onlyMine = new Recorder;
    Recorder kept;
    Recorder otherHolder;
    maker->ReplaceReference(0, onlyMine);
    maker->ReplaceReference(1, &kept);
    // This second holder keeps the stack object kept from being left without dependents, and so
    // deleted, when maker goes.
    otherHolder.ReplaceReference(0, &kept);
    const int before = Recorder::destroyed;
    maker->DeleteMe();
    EXPECT_EQ(Recorder::destroyed, before + 2) << "the maker and the target only it held";
    EXPECT_EQ(kept.NumDependents(), 1);
    otherHolder.ReplaceReference(0, nullptr, FALSE);
}

TEST(References, CloneThroughARemapDirectoryCopiesASharedTargetOnce) {
    class Cloneable : public Recorder {
    public:
        RefTargetHandle Clone(RemapDir& remap) override {
            Cloneable* copy = new Cloneable;
            // Linked through ReplaceReference, not by copying the pointers, so that the copied
            // targets list the copy as a dependent.
            for (int i = 0; i < NumRefs(); ++i) copy->ReplaceReference(i, remap.CloneRef(refs[i]));
            return copy;
        }
    };
    Cloneable* leaf = new Cloneable;
    Cloneable* root = new Cloneable;
    root->ReplaceReference(0, leaf);
    // Both slots share one leaf; without the directory's memory of what it has already copied, the
    // clone would get two.
    root->ReplaceReference(1, leaf);
    RefTargetHandle copy = CloneRefHierarchy(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetReference(0), leaf);
    EXPECT_EQ(copy->GetReference(0), copy->GetReference(1));
    // The copied leaf has no other holder, so it goes with the copy.
    copy->DeleteMe();
    root->DeleteMe();
}

}  // namespace
