/*
 * Checks the modifier as the host sees it: its starting parameters, the references and blocks it
 * reports, its replies to messages, its clone, and the descriptor behind its parameters. The
 * fixture makes one modifier per test through the class descriptor, and the tests set and read its
 * state mainly through the parameter block. The last test needs no modifier: it calls the
 * functions the plug-in library exports and compares the descriptor they give with the one in the
 * host's class directory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hostsdk/plugin_loader.h"
#include "modifier_support.h"
#include "tests/support/recording_dlg_proc.h"

namespace {

// The modifier is put on no node here, so the fixture itself has to delete it.
class ModifierObject : public SceneTest {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use mod without
    // checking it for null.
    void SetUp() override {
        SceneTest::SetUp();
        mod = NewModifier();
        ASSERT_NE(mod, nullptr);
    }
    // Undoes SetUp in reverse, so the modifier goes while the scene still stands.
    void TearDown() override {
        mod->DeleteMe();
        SceneTest::TearDown();
    }
    TavrinModifier* mod = nullptr;
};

// Type 0 is the map channel choice and 1 the vertex colour one, so a new modifier maps to channel
// 1.
TEST_F(ModifierObject, StartsOnMapChannelOneWithNoFrame) {
    ASSERT_NE(mod->pblock, nullptr);
    EXPECT_EQ(mod->pblock->GetOwner(), mod);
    EXPECT_EQ(mod->pblock->GetInt(uvw_type), 0);
    EXPECT_EQ(mod->pblock->GetInt(uvw_channel), 1);
    EXPECT_EQ(mod->pblock->GetINode(uvw_frame), nullptr);
}

TEST_F(ModifierObject, AnswersForReferencesSubAnimsAndBlocks) {
    IParamBlock2* pb = mod->pblock;
    EXPECT_EQ(mod->NumRefs(), 1);
    EXPECT_EQ(mod->GetReference(0), pb);
    EXPECT_EQ(mod->GetReference(1), nullptr);
    // Index 1 is no reference of the modifier, so setting it must leave index 0 as it was.
    mod->SetReference(1, pb);
    EXPECT_EQ(mod->GetReference(0), pb);
    EXPECT_EQ(mod->NumSubs(), 1);
    EXPECT_EQ(mod->SubAnim(0), pb);
    EXPECT_EQ(mod->SubAnim(1), nullptr);
    EXPECT_STREQ(mod->SubAnimName(0).data(), "Parameters");
    EXPECT_STREQ(mod->SubAnimName(1).data(), "");
    EXPECT_EQ(mod->NumParamBlocks(), 1);
    // The block is returned whatever the index, -1 and 5 included, while the lookup by ID below
    // gives null for an ID other than 0.
    for (int i : {-1, 0, 1, 5}) EXPECT_EQ(mod->GetParamBlock(i), pb);
    EXPECT_EQ(mod->GetParamBlockByID(0), pb);
    EXPECT_EQ(mod->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(mod->GetParamBlockIndex(7), 7);
}

TEST_F(ModifierObject, AnswersTheHostsQuestions) {
    CStr name;
    mod->GetClassName(name);
    EXPECT_STREQ(name.data(), "Tavrin");
    EXPECT_STREQ(mod->GetObjectName(), "Tavrin");
    EXPECT_EQ(mod->SuperClassID(), OSM_CLASS_ID);
    EXPECT_EQ(mod->ClassID(), Class_ID(0x3e446f14, 0x63605fb4));
    // Both masks are equal: the modifier declares that it changes the same channels it uses, and
    // still leaves the topology alone.
    EXPECT_EQ(mod->ChannelsUsed(), 135u);
    EXPECT_EQ(mod->ChannelsChanged(), 135u);
    EXPECT_FALSE(mod->ChangeTopology());
    EXPECT_EQ(mod->InputType(), defObjectClassID);
    EXPECT_EQ(mod->GetCreateMouseCallBack(), nullptr);
    EXPECT_EQ(mod->LocalValidity(0), FOREVER);
    EXPECT_EQ(mod->LocalValidity(1234), FOREVER);
}

// Even a message number the modifier does not know, such as 0x1234, gets REF_SUCCEED.
TEST_F(ModifierObject, SucceedsForEveryMessage) {
    Interval any = FOREVER;
    PartID part = PART_ALL;
    for (RefMessage m : {REFMSG_CHANGE, REFMSG_TARGET_DELETED, RefMessage(0x1234)})
        EXPECT_EQ(mod->NotifyRefChanged(any, mod->pblock, part, m), REF_SUCCEED) << m;
}

TEST_F(ModifierObject, OnlyTheChangeMessageRefreshesAnOpenRollout) {
    ClassDesc2* desc = static_cast<ClassDesc2*>(
        ClassDirectory::Get().FindClass(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID));
    desc->BeginEditParams(GetEditInterface(), mod, 0, nullptr);
    int refreshes = 0;
    // The recorder goes in once the rollout is open, so it counts only what the messages below
    // cause. It holds the address of a local counter, so editing ends before the test returns.
    mod->pblock->GetDesc()->SetUserDlgProc(0, new RecordingDlgProc(&refreshes));
    Interval any = FOREVER;
    PartID part = PART_ALL;
    mod->NotifyRefChanged(any, mod->pblock, part, REFMSG_TARGET_DELETED);
    mod->NotifyRefChanged(any, mod->pblock, part, 0x1234);
    EXPECT_EQ(refreshes, 0);
    mod->NotifyRefChanged(any, mod->pblock, part, REFMSG_CHANGE);
    EXPECT_EQ(refreshes, 1);
    desc->EndEditParams(GetEditInterface(), mod, 0, nullptr);
}

TEST_F(ModifierObject, CloneHasItsOwnBlockWithEqualValuesAndTheSameFrame) {
    INode* frameNode = core()->CreateObjectNode(
        static_cast<TavrinFrame*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID)));
    // All three values differ from the defaults of 0, 1 and no frame, so a copy with a freshly
    // made block would fail.
    mod->pblock->SetValue(uvw_type, 0, 1);
    mod->pblock->SetValue(uvw_channel, 0, 7);
    mod->pblock->SetValue(uvw_frame, 0, frameNode);

    RemapDir* remap = NewRemapDir();
    TavrinModifier* copy = static_cast<TavrinModifier*>(mod->Clone(*remap));
    remap->DeleteThis();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pblock, mod->pblock);
    EXPECT_EQ(copy->pblock->GetOwner(), copy);
    EXPECT_EQ(copy->pblock->GetInt(uvw_type), 1);
    EXPECT_EQ(copy->pblock->GetInt(uvw_channel), 7);
    EXPECT_EQ(copy->pblock->GetINode(uvw_frame), frameNode);
    // Equal values could also come from a shared block; writing 9 to the copy and still reading 7
    // here rules that out.
    copy->pblock->SetValue(uvw_channel, 0, 9);
    EXPECT_EQ(mod->pblock->GetInt(uvw_channel), 7);
    // The fixture deletes only mod, so the copy is deleted by the test.
    copy->DeleteMe();
}

TEST_F(ModifierObject, TheFrameParameterAcceptsOnlyFrames) {
    const ParamBlockDesc2* pbd = mod->pblock->GetDesc();
    EXPECT_STREQ(pbd->int_name, "SkeletonPureModParams");
    EXPECT_EQ(pbd->flags, P_AUTO_CONSTRUCT | P_AUTO_UI);
    EXPECT_EQ(pbd->dlg_template, 117);
    // Parameters are looked up by ID, so the test does not depend on their order in the
    // descriptor.
    const ParamDef& frame = pbd->GetParamDef(pbd->IDtoIndex(uvw_frame));
    EXPECT_EQ(frame.sclassID, HELPER_CLASS_ID);
    EXPECT_TRUE(frame.has_classID);
    EXPECT_EQ(frame.classID, TAVRIN_CLASS_ID);
    EXPECT_EQ(frame.ctrl_ids[0], 1048);
    const ParamDef& type = pbd->GetParamDef(pbd->IDtoIndex(uvw_type));
    EXPECT_EQ(type.ctrl_type, TYPE_RADIO);
    // The order matters: the rollout template labels 1050 as the map channel and 1051 as the
    // vertex colour, in step with types 0 and 1.
    EXPECT_EQ(type.ctrl_ids[0], 1050);
    EXPECT_EQ(type.ctrl_ids[1], 1051);
    const ParamDef& channel = pbd->GetParamDef(pbd->IDtoIndex(uvw_channel));
    EXPECT_EQ(channel.range_low.i, 1);
    EXPECT_EQ(channel.range_high.i, 99);
    for (int i = 0; i < pbd->Count(); ++i) {
        // All parameters share string 18 as their local name.
        EXPECT_EQ(pbd->GetParamDef(i).local_name, 18);
        EXPECT_FALSE(pbd->GetParamDef(i).flags & P_ANIMATABLE);
    }
}

TEST(ModifierPluginEntry, ExportsOneClassAtTheOlderInterfaceLevel) {
    automation::ProjectPlugins();
    HMODULE module = GetModuleHandleA("tavrinmod.dlm");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(PluginExport<LibNumberClassesFn>(module, "LibNumberClasses")(), 1);
    // The library has one class, so index 1 is already past the end and gives null.
    EXPECT_EQ(PluginExport<LibClassDescFn>(module, "LibClassDesc")(1), nullptr);
    EXPECT_EQ(PluginExport<LibVersionFn>(module, "LibVersion")(), 0x2AF81900u);
    // The same number as above in decimal: 0x2AF8 is 11000 and 0x1900 is 6400, and 11000 * 65536 +
    // 6400 = 720902400.
    EXPECT_EQ(PluginExport<LibVersionFn>(module, "LibVersion")(), 720902400u);
    const char* description = PluginExport<LibDescriptionFn>(module, "LibDescription")();
    ASSERT_NE(description, nullptr);
    EXPECT_GT(std::strlen(description), 0u);

    ClassDesc* desc = PluginExport<LibClassDescFn>(module, "LibClassDesc")(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_STREQ(desc->ClassName(), "Tavrin");
    EXPECT_STREQ(desc->InternalName(), "SkeletonPureMod");
    EXPECT_STREQ(desc->Category(), "");
    EXPECT_EQ(desc->SuperClassID(), 0x810u);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x3e446f14, 0x63605fb4));
    EXPECT_NE(desc->ClassID(), TAVRIN_CLASS_ID);
    EXPECT_EQ(desc->HInstance(), module);
    // Comparing pointers shows that the host registered this very descriptor, not another one with
    // equal IDs.
    EXPECT_EQ(ClassDirectory::Get().FindClass(OSM_CLASS_ID, TAVRIN_MOD_CLASS_ID), desc);
}

}  // namespace
