/*
 * Pins down the order of calls the modify panel makes on what it edits. Recording objects and a
 * modifier add a line to one journal when editing begins, when it ends and when they are deleted.
 * The tests drive the panel through scene nodes and compare the journal with the expected
 * sequence, so a lost, doubled or reordered call shows up. The journal is shared by the tests, so
 * the fixture empties it before each one.
 */
#include "hostsdk/modify_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsdk/core_interface.h"
#include "hostsdk/modifier.h"

namespace {

std::vector<std::string> journal;

std::string NameOf(Animatable* a) {
    // Null is a normal neighbour: the first begin has no predecessor and the last end has no
    // successor.
    if (!a) return "nothing";
    CStr s;
    a->GetClassName(s);
    return s.data();
}

// Writes every editing call it gets into the journal: which interface, from or to what.
template <class Base>
class Recording : public Base {
public:
    explicit Recording(const char* n) : name(n) {}
    void GetClassName(CStr& s) override { s = name.c_str(); }
    void BeginEditParams(IObjParam* ip, ULONG, Animatable* prev) override {
        journal.push_back("begin " + name + " after " + NameOf(prev) +
                          (ip == GetEditInterface() ? "" : " (not the edit interface)"));
    }
    void EndEditParams(IObjParam* ip, ULONG, Animatable* next) override {
        journal.push_back("end " + name + " for " + NameOf(next) +
                          (ip == GetEditInterface() ? "" : " (not the edit interface)"));
    }
    void DeleteThis() override {
        // Written before the delete, because name dies with the object.
        journal.push_back("delete " + name);
        delete this;
    }

private:
    std::string name;
};

class RecordingObject : public Recording<HelperObject> {
public:
    using Recording::Recording;
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
};

class RecordingModifier : public Recording<Modifier> {
public:
    using Recording::Recording;
    ChannelMask ChannelsUsed() override { return 0; }
    ChannelMask ChannelsChanged() override { return 0; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
    Class_ID InputType() override { return defObjectClassID; }
};

class ModifyPanelTest : public testing::Test {
protected:
    void SetUp() override {
        ResetScene();
        // Emptied after the reset, since an object deleted by the reset would write an entry of
        // its own.
        journal.clear();
    }
    void TearDown() override {
        // Closed while the nodes of the test still exist, so the last edited object can get its
        // EndEditParams.
        ModifyPanel::Close();
        ResetScene();
    }
    INode* NewNode(const char* objectName) {
        return GetCOREInterface()->CreateObjectNode(new RecordingObject(objectName));
    }
};

TEST_F(ModifyPanelTest, EditingSomethingElseEndsTheCurrentEditingFirst) {
    INode* a = NewNode("a");
    INode* b = NewNode("b");
    auto* mod = new RecordingModifier("m");
    b->AddModifier(mod);
    ModifyPanel::Edit(a, a->GetObjectRef());
    // Editing the same object again must change nothing: the journal holds a single "begin a".
    ModifyPanel::Edit(a, a->GetObjectRef());
    ModifyPanel::Edit(b, b->GetObjectRef());
    // The node stays b, but the modifier is another thing to edit, so b's object is ended first.
    ModifyPanel::Edit(b, mod);
    EXPECT_EQ(ModifyPanel::Current(), mod);
    EXPECT_EQ(ModifyPanel::CurrentNode(), b);
    ModifyPanel::Close();
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "begin a after nothing",
                           "end a for b",
                           "begin b after a",
                           "end b for m",
                           "begin m after b",
                           "end m for nothing",
                       }));
    EXPECT_EQ(ModifyPanel::Current(), nullptr);
}

TEST_F(ModifyPanelTest, DeletingTheEditedNodeEndsTheEditing) {
    INode* a = NewNode("a");
    ModifyPanel::Edit(a, a->GetObjectRef());
    GetCOREInterface()->DeleteNode(a);
    // The end comes before the delete, and with no successor, so the object is still whole when it
    // is told.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"begin a after nothing", "end a for nothing", "delete a"}));
    EXPECT_EQ(ModifyPanel::Current(), nullptr);
    EXPECT_EQ(ModifyPanel::CurrentNode(), nullptr);
}

TEST_F(ModifyPanelTest, AnObjectReplacedWhileEditedLivesUntilThePanelLetsItGo) {
    INode* a = NewNode("a");
    ModifyPanel::Edit(a, a->GetObjectRef());
    a->SetObjectRef(new RecordingObject("a2"));
    EXPECT_EQ(journal.size(), 1u) << "the edited object is still there";
    ModifyPanel::Edit(a, a->GetObjectRef());
    // The old object is deleted last, because "begin a2 after a" is handed a pointer to it and
    // reads its name.
    EXPECT_EQ(journal, (std::vector<std::string>{"begin a after nothing", "end a for a2",
                                                 "begin a2 after a", "delete a"}));
}

}  // namespace
