/*
 * Checks how parameter block definitions, written as long argument lists, are read and validated.
 * A table of faulty definitions goes through one parameterized test: the descriptor must report
 * the fault, the class directory must refuse the class that owns it, and no block can be created
 * from it. A last test reads a sound definition and compares the fields with the arguments they
 * came from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "test_class.h"
#include "tests/support/case_name.h"

namespace {

using MakeDesc = std::function<std::unique_ptr<ParamBlockDesc2>(ClassDesc2*)>;

// One faulty definition and the report expected for it. The row holds a function rather than a
// descriptor because the constructor needs the class, which is made anew in the test. The message
// is searched for inside the full report, so a row may leave out the block's name.
struct MalformedCase {
    const char* what;
    MakeDesc make;
    const char* message;
};

// clang-format off
const MalformedCase kMalformed[] = {
    {"owner's reference without a number",
     [](ClassDesc2* cd) {
         // The list opens with the block's id, name, a number, the class and the flags. A
         // parameter follows with its id, name, type, flags and a number, then tags closed by
         // p_end. One more p_end closes the whole list.
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             3, "pick", TYPE_INODE, P_OWNERS_REF, 0, p_end,
             p_end);
     },
     "parameter block \"Blk\" (id 0), parameter \"pick\" (id 3): has P_OWNERS_REF but no p_refno"},
    {"reference number without the owner's reference",
     [](ClassDesc2* cd) {
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             3, "pick", TYPE_INODE, 0, 0, p_refno, 1, p_end,
             p_end);
     },
     "parameter \"pick\" (id 3): has p_refno without P_OWNERS_REF"},
    {"a repeated id",
     [](ClassDesc2* cd) {
         // Both parameters have id 0; the report blames the later one, "second".
         return std::make_unique<ParamBlockDesc2>(1, "Blk", 0, cd, 0,
             0, "first", TYPE_INT, 0, 0, p_end,
             0, "second", TYPE_INT, 0, 0, p_end,
             p_end);
     },
     "parameter block \"Blk\" (id 1), parameter \"second\" (id 0): repeats the id of an earlier parameter"},
    {"a default outside the range",
     [](ClassDesc2* cd) {
         // The default of 5 lies above the range of 0 to 1.
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "size", TYPE_FLOAT, 0, 0, p_default, 5.0f, p_range, 0.0f, 1.0f, p_end,
             p_end);
     },
     "parameter \"size\" (id 0): has a p_default outside its p_range"},
    {"an unknown tag where p_end is missing",
     [](ClassDesc2* cd) {
         // With no p_end after 1.0f, the reader takes the 1 that should be the id of "next" for a
         // tag. That is why the report names "size" and tag 1.
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "size", TYPE_FLOAT, 0, 0, p_default, 1.0f,
             1, "next", TYPE_FLOAT, 0, 0, p_end,
             p_end);
     },
     "parameter \"size\" (id 0): has an unknown tag 1 (0x1); is p_end missing?"},
    {"a spinner on a node",
     [](ClassDesc2* cd) {
         // P_AUTO_UI puts five more values, 100 to nullptr, ahead of the first parameter. The flag
         // is needed here so that the control's type is the fault found, not the lack of a
         // rollout.
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, P_AUTO_UI, 100, 2, 0, 0, nullptr,
             0, "pick", TYPE_INODE, 0, 0, p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 1, 2, 0.1f, p_end,
             p_end);
     },
     "parameter \"pick\" (id 0): has a p_ui control that does not fit its type"},
    {"a control in a block without a rollout",
     [](ClassDesc2* cd) {
         // A pick button does suit a node, so the absent P_AUTO_UI is what gets reported.
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "pick", TYPE_INODE, 0, 0, p_ui, TYPE_PICKNODEBUTTON, 1001, p_end,
             p_end);
     },
     "parameter \"pick\" (id 0): has p_ui in a block without P_AUTO_UI"},
    {"an animated integer",
     [](ClassDesc2* cd) {
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "count", TYPE_INT, P_ANIMATABLE, 0, p_end,
             p_end);
     },
     "parameter \"count\" (id 0): is animatable, but only float parameters can be animated"},
    {"a class filter on a float",
     [](ClassDesc2* cd) {
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "size", TYPE_FLOAT, 0, 0, p_sclassID, GEOMOBJECT_CLASS_ID, p_end,
             p_end);
     },
     "parameter \"size\" (id 0): has a class filter, which only a node parameter can have"},
    {"a type the host does not know",
     [](ClassDesc2* cd) {
         return std::make_unique<ParamBlockDesc2>(0, "Blk", 0, cd, 0,
             0, "odd", 99, 0, 0, p_end,
             p_end);
     },
     "parameter \"odd\" (id 0): has a parameter type this host does not know"},
};
// clang-format on

class MalformedDefinition : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDefinition, IsRefusedWhenItsClassIsRegisteredWithAMessageNamingBlockAndParameter) {
    // Declared before the descriptor that points to it, so it is destroyed after it.
    TestClassDesc cd("Broken", 1);
    auto desc = GetParam().make(&cd);
    // Must stop the test on null, because the next check builds a std::string from this pointer.
    ASSERT_NE(desc->ValidationError(), nullptr) << GetParam().what;
    EXPECT_NE(std::string(desc->ValidationError()).find(GetParam().message), std::string::npos)
        << desc->ValidationError();

    CStr why;
    EXPECT_FALSE(ClassDirectory::Get().AddClass(&cd, &why));
    // rfind from position 0 can match only at the very start, so the reason has to open with the
    // class and then the block.
    EXPECT_EQ(std::string(why.data()).rfind("class \"Broken\": parameter block \"Blk\"", 0), 0u)
        << why.data();
    // A refused class must leave no entry behind in the directory.
    EXPECT_EQ(ClassDirectory::Get().FindClass(HELPER_CLASS_ID, cd.ClassID()), nullptr);
    EXPECT_EQ(CreateParameterBlock2(desc.get(), nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedDefinition, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                             // The labels contain spaces and apostrophes, which gtest does not
                             // accept in a test name.
                             return CaseName(info.param.what);
                         });

TEST(ParamBlockDescTest, ASoundDefinitionIsReadInFull) {
    TestClassDesc cd("Sound", 2);
    PBAccessor accessor;
    // clang-format off
    ParamBlockDesc2 desc(7, "SoundParams", 2, &cd, P_AUTO_CONSTRUCT | P_AUTO_UI, 4,
        180, 2, 0, 0, nullptr,
        0, "pb_len", TYPE_FLOAT, P_ANIMATABLE, 11,
            p_default, 2.5f, p_range, 0.0f, 65535.0f,
            p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, 1004, 1006, 0.1f, p_end,
        1, "pb_kind", TYPE_INT, 0, 18, p_default, 1, p_range, 0, 1, p_ui, TYPE_RADIO, 2, 1050, 1051, p_end,
        2, "pb_node", TYPE_INODE, P_OWNERS_REF, 14, p_ui, TYPE_PICKNODEBUTTON, 1001,
            p_sclassID, GEOMOBJECT_CLASS_ID, p_classID, Class_ID(1, 2), p_refno, 1, p_accessor, &accessor,
            p_end,
        p_end);
    // clang-format on
    ASSERT_EQ(desc.ValidationError(), nullptr) << desc.ValidationError();
    // P_AUTO_CONSTRUCT makes the value after the flags, 4, the reference number; P_AUTO_UI then
    // makes 180 the dialog template.
    EXPECT_EQ(desc.ref_no, 4);
    EXPECT_EQ(desc.dlg_template, 180);
    ASSERT_EQ(desc.Count(), 3);
    const ParamDef& len = desc.GetParamDef(0);
    EXPECT_EQ(len.def.f, 2.5f);
    EXPECT_EQ(len.range_high.f, 65535.0f);
    // The spinner lists two control ids, 1004 and 1006, so index 1 is the second of them.
    EXPECT_EQ(len.ctrl_ids[1], 1006);
    EXPECT_EQ(len.spin_scale, 0.1f);
    const ParamDef& kind = desc.GetParamDef(1);
    // A radio control gives its number of buttons first, here 2, and then that many ids.
    EXPECT_EQ(kind.ctrl_count, 2);
    EXPECT_EQ(kind.ctrl_ids[1], 1051);
    const ParamDef& node = desc.GetParamDef(desc.IDtoIndex(2));
    EXPECT_EQ(node.sclassID, GEOMOBJECT_CLASS_ID);
    EXPECT_EQ(node.classID, Class_ID(1, 2));
    EXPECT_EQ(node.refno, 1);
    EXPECT_EQ(node.accessor, &accessor);
    // Nothing in the test adds the descriptor to the class; its constructor did so through the &cd
    // argument.
    EXPECT_EQ(cd.GetParamBlockDescByID(7), &desc);
}

}  // namespace
