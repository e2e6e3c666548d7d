/*
 * Checks what the object plug-in shows the host: its exported functions, its class descriptor and
 * the parameter block layout registered with it. SetUp finds the loaded module by name and asks
 * LibClassDesc for class 0, and the tests read from that descriptor.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame_support.h"
#include "hostsdk/plugin_loader.h"

namespace {

class ObjectPluginEntry : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // GetModuleHandleA finds a module that is already loaded and does not load one, so the
        // base SetUp has to come first.
        module = GetModuleHandleA("tavrin.dlo");
        ASSERT_NE(module, nullptr);
        desc = PluginExport<LibClassDescFn>(module, "LibClassDesc")(0);
        ASSERT_NE(desc, nullptr);
    }
    HMODULE module = nullptr;
    ClassDesc* desc = nullptr;
};

TEST_F(ObjectPluginEntry, ExportsOneClassAndItsVersion) {
    EXPECT_EQ(PluginExport<LibNumberClassesFn>(module, "LibNumberClasses")(), 1);
    EXPECT_EQ(PluginExport<LibClassDescFn>(module, "LibClassDesc")(1), nullptr);
    EXPECT_EQ(PluginExport<LibClassDescFn>(module, "LibClassDesc")(-1), nullptr);
    EXPECT_EQ(PluginExport<LibVersionFn>(module, "LibVersion")(), 0x2EE02100u);
    // The same number in decimal: 0x2EE0 is 12000 and 0x2100 is 8448, and 12000 * 65536 + 8448 =
    // 786440448.
    EXPECT_EQ(PluginExport<LibVersionFn>(module, "LibVersion")(), 786440448u);
    const char* description = PluginExport<LibDescriptionFn>(module, "LibDescription")();
    ASSERT_NE(description, nullptr);
    EXPECT_GT(std::strlen(description), 0u);
}

TEST_F(ObjectPluginEntry, TheClassDescriptorAnswers) {
    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_STREQ(desc->ClassName(), "Tavrin");
    EXPECT_EQ(desc->SuperClassID(), 0x50u);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x388676bb, 0x7752389b));
    ASSERT_NE(desc->Category(), nullptr);
    EXPECT_STREQ(desc->Category(), "");
    EXPECT_STREQ(desc->InternalName(), "Tavrin");
    EXPECT_EQ(desc->HInstance(), module);
    EXPECT_EQ(ClassDirectory::Get().FindClass(HELPER_CLASS_ID, TAVRIN_CLASS_ID), desc);
}

TEST_F(ObjectPluginEntry, TheParameterBlockDescriptorIsRegisteredWithTheClass) {
    ASSERT_EQ(desc->NumParamBlockDescs(), 1);
    ParamBlockDesc2* pbd = desc->GetParamBlockDesc(0);
    EXPECT_EQ(pbd->ID, 0);
    EXPECT_STREQ(pbd->int_name, "TavrinParams");
    EXPECT_EQ(pbd->flags, 6);
    EXPECT_EQ(pbd->ref_no, 0);
    EXPECT_EQ(pbd->dlg_template, 180);
    EXPECT_EQ(pbd->title, 2);
    ASSERT_EQ(pbd->Count(), 4);
    const ParamDef& mesh = pbd->GetParamDef(3);
    EXPECT_STREQ(mesh.int_name, "pb_uvwmesh");
    EXPECT_EQ(mesh.flags, 0x2200);
    EXPECT_EQ(mesh.sclassID, GEOMOBJECT_CLASS_ID);
    // Reference 1 is where the frame keeps the picked node; the block itself is reference 0, as
    // ref_no says.
    EXPECT_EQ(mesh.refno, 1);
    EXPECT_EQ(mesh.ctrl_ids[0], 1001);
    struct Size {
        int index;
        const char* name;
        int edit, spin;
    };
    // The control IDs do not follow the parameter order, so each row spells out its edit and
    // spinner pair.
    for (Size s : {Size{0, "pb_length", 1004, 1006}, Size{1, "pb_width", 1008, 1009},
                   Size{2, "pb_height", 1005, 1007}}) {
        const ParamDef& p = pbd->GetParamDef(s.index);
        EXPECT_STREQ(p.int_name, s.name);
        EXPECT_EQ(p.flags, P_ANIMATABLE);
        EXPECT_EQ(p.range_low.f, 0.0f);
        EXPECT_EQ(p.range_high.f, 65535.0f);
        EXPECT_EQ(p.spin_type, EDITTYPE_UNIVERSE);
        EXPECT_EQ(p.ctrl_ids[0], s.edit);
        EXPECT_EQ(p.ctrl_ids[1], s.spin);
        EXPECT_EQ(p.spin_scale, 0.1f);
    }
}

TEST_F(ObjectPluginEntry, StringsShareOneBufferThatHoldsTheLatestText) {
    // The second call overwrites the buffer, so name then reads as the description. A caller that
    // needs a string beyond the next call has to copy it; asking again fills the buffer anew.
    const char* name = desc->ClassName();
    const char* description = PluginExport<LibDescriptionFn>(module, "LibDescription")();
    EXPECT_EQ(name, description);
    EXPECT_STRNE(name, "Tavrin");
    EXPECT_STREQ(desc->ClassName(), "Tavrin");
}

}  // namespace
