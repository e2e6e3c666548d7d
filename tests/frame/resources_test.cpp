#include <gtest/gtest.h>

#include "frame_support.h"
#include "resources/tavrin_resource.h"
#include "tests/support/case_name.h"
#include "tests/support/resource_expectations.h"

namespace {

class FrameResources : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        module = GetModuleHandleA("tavrin.dlo");
        ASSERT_NE(module, nullptr);
    }
    HMODULE module = nullptr;
};

TEST_F(FrameResources, RolloutTemplateHoldsEveryControlWhereTheLayoutPutsIt) {
    const DialogTemplate t = ReadDialogTemplate(module, 180);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(t.cx, 108);
    EXPECT_EQ(t.cy, 134);
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    const DWORD group = BS_GROUPBOX, push = BS_PUSHBUTTON, centre = SS_CENTER, right = SS_RIGHT;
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
    const DialogTemplate t = ReadDialogTemplate(module, 109);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.cx, 225);
    EXPECT_EQ(t.cy, 63);
    EXPECT_EQ(t.caption, "About Tavrin");
    EXPECT_EQ(t.font, "MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    ASSERT_EQ(t.items.size(), 3u);
    const std::string text = t.items[1].text;
    const std::vector<ExpectedItem> items = {
        {-1, "Button", "", 4, 0, 217, 59, BS_GROUPBOX, false},
        {-1, "Static", text.c_str(), 110, 6, 109, 49, SS_LEFT, false},
        {1057, "Static", "#107", 8, 6, 97, 49, SS_BITMAP, false},
    };
    ExpectItems(t, items);
    ExpectAboutText(text);
}

struct BitmapCase {
    const char* name;
    int id, width, height, bits;
};

const BitmapCase kBitmaps[] = {
    {"bitmap 106", 106, 16, 16, 4}, {"bitmap 107", 107, 142, 76, 24},
    {"bitmap 112", 112, 16, 16, 1}, {"bitmap 113", 113, 16, 16, 8},
    {"bitmap 220", 220, 16, 16, 4},
};

class FrameBitmap : public FrameResources, public testing::WithParamInterface<BitmapCase> {};

TEST_P(FrameBitmap, HasItsSizeAndDepth) {
    const BitmapCase& c = GetParam();
    const BitmapResource b = ReadBitmapResource(module, c.id);
    ASSERT_TRUE(b.found) << c.id;
    EXPECT_EQ(b.width, c.width) << c.id;
    EXPECT_EQ(b.height, c.height) << c.id;
    EXPECT_EQ(b.bits, c.bits) << c.id;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, FrameBitmap, testing::ValuesIn(kBitmaps), ByCaseName());

TEST_F(FrameResources, AboutImageIsAGreenMarkAndHelpImageABlueOneEachUnderItsMask) {
    ExpectMarkUnderMask(module, IDB_ABOUT, IDB_ABOUT_MASK, true);
    ExpectMarkUnderMask(module, IDB_HELP, IDB_HELP_MASK, false);
}

struct StringCase {
    const char* name;
    int id;
    const char* text;
};

const StringCase kStrings[] = {
    {"parameters", 2, "Parameters"}, {"class name", 9, "Tavrin"}, {"pick", 10, "Pick Mesh Node"}};

class FrameString : public FrameResources, public testing::WithParamInterface<StringCase> {};

TEST_P(FrameString, HoldsTheTextTheRolloutUses) {
    char text[256];
    ASSERT_GT(LoadStringA(module, GetParam().id, text, sizeof text), 0) << GetParam().id;
    EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Strings, FrameString, testing::ValuesIn(kStrings), ByCaseName());

TEST_F(FrameResources, StringTableHoldsTheLibraryDescription) {
    char text[256];
    EXPECT_GT(LoadStringA(module, 4, text, sizeof text), 0);
}

}  // namespace
