/*
 * Compares the resources built into the modifier's library with what the rollout, the About dialog
 * and the parameter descriptor expect of them. The fixture names the library, and the inherited
 * module handle is what each test reads from. Dialog templates are read into a structure and
 * checked item by item, while bitmaps and strings are listed in tables that drive one
 * parameterized test each.
 */
#include <gtest/gtest.h>

#include "modifier_support.h"
#include "resources/tavrinmod_resource.h"
#include "tests/support/case_name.h"
#include "tests/support/plugin_resources.h"

namespace {

class ModifierResources : public PluginResources {
protected:
    ModifierResources() : PluginResources("tavrinmod.dlm") {}
};

TEST_F(ModifierResources, RolloutTemplateHoldsEveryControlWhereTheLayoutPutsIt) {
    const DialogTemplate t = ReadDialogTemplate(module, 117);
    // A fatal failure in the helper would otherwise only leave the helper; this macro ends the
    // test too, before the items are compared.
    ASSERT_NO_FATAL_FAILURE(ExpectTemplate(
        t, {DS_SETFONT | WS_CHILD | WS_VISIBLE, 108, 117, nullptr, "MS Sans Serif", 8}));
    const DWORD group = BS_GROUPBOX, radio = BS_AUTORADIOBUTTON;
    // The rows follow the order of the items in the template, and the checks by index below rely
    // on it.
    const std::vector<ExpectedItem> items = {
        {1157, "Static", "#127", 3, 2, 101, 39, SS_BITMAP | SS_NOTIFY, false},
        {-1, "Button", "", 4, 40, 100, 21, group, false},
        {-1, "Static", "Tavrin", 10, 48, 58, 8, SS_CENTER, false},
        {1052, "CustButton", "A", 69, 45, 15, 14, 0, true},
        {1049, "CustButton", "A", 86, 45, 15, 14, 0, true},
        {-1, "Button", "Tavrin Modifier", 4, 62, 100, 52, group, false},
        {1050, "Button", "Map Channel", 9, 72, 58, 10, radio, true},
        {1004, "CustEdit", "", 69, 72, 21, 10, 0, true},
        {1006, "SpinnerControl", "", 91, 72, 7, 10, 0, false},
        {1051, "Button", "Vertex Color Channel", 9, 84, 82, 10, radio, false},
        {1048, "CustButton", "Pick Tavrin", 11, 96, 85, 14, 0, true},
    };
    ExpectItems(t, items);
    // The two radio buttons make one group, so choosing one clears the other.
    EXPECT_TRUE(t.items[6].style & WS_GROUP);
    // A group runs from one WS_GROUP item to the next. The edit box and spinner, 7 and 8, lie
    // between the radio buttons 6 and 9, so the style on any of 7 to 9 would split the pair. The
    // pick button at 10 starts a new group and so ends this one.
    for (int i : {7, 8, 9}) EXPECT_FALSE(t.items[i].style & WS_GROUP) << i;
    EXPECT_TRUE(t.items[10].style & WS_GROUP);
}

// The wording of the text item is left null here; the next test compares it with the frame's
// dialog.
TEST_F(ModifierResources, AboutTemplateIsAModalPopupWithItsTextAndPicture) {
    ExpectAboutTemplate(ReadDialogTemplate(module, 163),
                        {kAboutStyle, 224, 63, "About Tavrin Modifier", "MS Sans Serif", 8},
                        {
                            {-1, "Button", "", 3, 0, 217, 59, BS_GROUPBOX, false},
                            {-1, "Static", nullptr, 109, 6, 109, 49, SS_LEFT, false},
                            {1057, "Static", "#121", 7, 6, 97, 49, SS_BITMAP, false},
                        });
}

TEST_F(ModifierResources, AboutTextIsTheFramesAboutText) {
    // GetModuleHandleA loads nothing, so the frame's library has to be in the process already.
    HMODULE frame = GetModuleHandleA("tavrin.dlo");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ReadDialogTemplate(module, 163).items.at(1).text,
              ReadDialogTemplate(frame, 109).items.at(1).text);
}

// After the name come the resource ID, width, height and bits per pixel. Bitmap 121 is the picture
// of the About template and 127 the one at the top of the rollout.
const BitmapCase kBitmaps[] = {
    {"bitmap 114", 114, 16, 16, 8},   {"bitmap 115", 115, 16, 16, 1},
    {"bitmap 121", 121, 142, 76, 24}, {"bitmap 125", 125, 16, 16, 1},
    {"bitmap 126", 126, 16, 16, 8},   {"bitmap 127", 127, 148, 60, 24},
};

class ModifierBitmap : public ModifierResources, public testing::WithParamInterface<BitmapCase> {};

TEST_P(ModifierBitmap, HasItsSizeAndDepth) {
    ExpectBitmap(module, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, ModifierBitmap, testing::ValuesIn(kBitmaps), ByCaseName());

// The last argument chooses the expected colour: true for green, false for blue.
TEST_F(ModifierResources, AboutImageIsAGreenMarkAndHelpImageABlueOneEachUnderItsMask) {
    ExpectMarkUnderMask(module, IDB_ABOUT, IDB_ABOUT_MASK, true);
    ExpectMarkUnderMask(module, IDB_HELP, IDB_HELP_MASK, false);
}

// String 18 is the local name that the parameter descriptor gives to its parameters.
const StringCase kStrings[] = {
    {"parameters", 2, "Parameters"}, {"channel", 18, "UVW Channel"}, {"class name", 19, "Tavrin"}};

class ModifierString : public ModifierResources, public testing::WithParamInterface<StringCase> {};

TEST_P(ModifierString, HoldsTheTextTheModifierUses) {
    ExpectString(module, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Strings, ModifierString, testing::ValuesIn(kStrings), ByCaseName());

// The wording is left open. LoadStringA returns the number of characters copied, so 0 would mean
// that the string is absent or empty.
TEST_F(ModifierResources, StringTableHoldsTheLibraryDescription) {
    char text[256];
    EXPECT_GT(LoadStringA(module, 4, text, sizeof text), 0);
}

}  // namespace
