/*
 * Checks the resources built into the frame plug-in's binary: dialog templates, bitmaps, masked
 * button images and strings. The fixture names the binary for its base class, and the tests read
 * resources out of the resulting module by number. The expected values are written out as tables
 * here, so a change to the resource script needs the matching change in them.
 */
#include <gtest/gtest.h>

#include "frame_support.h"
#include "resources/tavrin_resource.h"
#include "tests/support/case_name.h"
#include "tests/support/plugin_resources.h"

namespace {

class FrameResources : public PluginResources {
protected:
    FrameResources() : PluginResources("tavrin.dlo") {}
};

TEST_F(FrameResources, RolloutTemplateHoldsEveryControlWhereTheLayoutPutsIt) {
    const DialogTemplate t = ReadDialogTemplate(module, 180);
    // If the header check fails fatally, the test stops here instead of going on to compare the
    // items.
    ASSERT_NO_FATAL_FAILURE(ExpectTemplate(
        t, {DS_SETFONT | WS_CHILD | WS_VISIBLE, 108, 134, nullptr, "MS Sans Serif", 8}));
    const DWORD group = BS_GROUPBOX, push = BS_PUSHBUTTON, centre = SS_CENTER, right = SS_RIGHT;
    // After id, class and text, each row gives x, y, width and height in dialog units. The numbers
    // fit together: the Length edit starts at 47 and is 36 wide, so its spinner starts at 83; the
    // last group ends at 103 + 29 = 132, inside the dialog's height of 134.
    const std::vector<ExpectedItem> items = {
        {-1, "Button", "", 3, 0, 102, 21, group, false},
        {1068, "Static", "Tavrin", 6, 8, 62, 8, centre, false},
        {1153, "CustButton", "A", 71, 5, 15, 14, 0, true},
        {1152, "CustButton", "A", 88, 5, 15, 14, 0, true},
        {-1, "Button", "Size", 3, 23, 102, 45, group, false},
        {-1, "Static", "Length:", 13, 32, 29, 8, right, false},
        {1004, "CustEdit", "", 47, 31, 36, 10, 0, true},
        {1006, "SpinnerControl", "", 83, 31, 7, 10, 0, false},
        {-1, "Static", "Width:", 13, 43, 29, 8, right, false},
        {1008, "CustEdit", "", 47, 42, 36, 10, 0, true},
        {1009, "SpinnerControl", "", 83, 42, 7, 10, 0, false},
        {-1, "Static", "Height:", 13, 54, 29, 8, right, false},
        {1005, "CustEdit", "", 47, 53, 36, 10, 0, true},
        {1007, "SpinnerControl", "", 83, 53, 7, 10, 0, false},
        {-1, "Button", "Pick Unwrapped Object ", 3, 70, 102, 32, group, false},
        {1001, "CustButton", "None", 11, 82, 84, 13, 0, true},
        {-1, "Button", "UVW Files", 3, 103, 102, 29, group, false},
        {1002, "Button", "Save", 9, 113, 43, 14, push, true},
        {1003, "Button", "Load", 55, 113, 43, 14, push, true},
    };
    ExpectItems(t, items);
}

TEST_F(FrameResources, AboutTemplateIsAModalPopupWithItsTextAndPicture) {
    // The text "#107" on the SS_BITMAP control is a resource number, not a caption: it names
    // bitmap 107, whose size is checked below.
    ExpectAboutTemplate(ReadDialogTemplate(module, 109),
                        {kAboutStyle, 225, 63, "About Tavrin", "MS Shell Dlg", 8},
                        {
                            {-1, "Button", "", 4, 0, 217, 59, BS_GROUPBOX, false},
                            {-1, "Static", nullptr, 110, 6, 109, 49, SS_LEFT, false},
                            {1057, "Static", "#107", 8, 6, 97, 49, SS_BITMAP, false},
                        });
}

// Each row holds the case name, the resource number, the width, the height and the bits per pixel.
const BitmapCase kBitmaps[] = {
    {"bitmap 106", 106, 16, 16, 4}, {"bitmap 107", 107, 142, 76, 24},
    {"bitmap 112", 112, 16, 16, 1}, {"bitmap 113", 113, 16, 16, 8},
    {"bitmap 220", 220, 16, 16, 4},
};

// Deriving from FrameResources gives the parameterised test the same loaded module as the plain
// ones.
class FrameBitmap : public FrameResources, public testing::WithParamInterface<BitmapCase> {};

TEST_P(FrameBitmap, HasItsSizeAndDepth) {
    ExpectBitmap(module, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, FrameBitmap, testing::ValuesIn(kBitmaps), ByCaseName());

// The last argument chooses the colour expected of the mark: true for green, false for blue.
TEST_F(FrameResources, AboutImageIsAGreenMarkAndHelpImageABlueOneEachUnderItsMask) {
    ExpectMarkUnderMask(module, IDB_ABOUT, IDB_ABOUT_MASK, true);
    ExpectMarkUnderMask(module, IDB_HELP, IDB_HELP_MASK, false);
}

const StringCase kStrings[] = {
    {"parameters", 2, "Parameters"}, {"class name", 9, "Tavrin"}, {"pick", 10, "Pick Mesh Node"}};

class FrameString : public FrameResources, public testing::WithParamInterface<StringCase> {};

TEST_P(FrameString, HoldsTheTextTheRolloutUses) {
    ExpectString(module, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Strings, FrameString, testing::ValuesIn(kStrings), ByCaseName());

// LoadStringA returns the number of characters copied, and 0 when the string is missing. The
// wording is left unchecked, so the description can be edited freely.
TEST_F(FrameResources, StringTableHoldsTheLibraryDescription) {
    char text[256];
    EXPECT_GT(LoadStringA(module, 4, text, sizeof text), 0);
}

}  // namespace
