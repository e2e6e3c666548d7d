#include <gtest/gtest.h>

#include "modifier_support.h"
#include "resources/tavrinmod_resource.h"
#include "tests/support/case_name.h"
#include "tests/support/resource_expectations.h"

namespace {

class ModifierResources : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        module = GetModuleHandleA("tavrinmod.dlm");
        ASSERT_NE(module, nullptr);
    }
    HMODULE module = nullptr;
};

TEST_F(ModifierResources, RolloutTemplateHoldsEveryControlWhereTheLayoutPutsIt) {
    const DialogTemplate t = ReadDialogTemplate(module, 117);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(t.cx, 108);
    EXPECT_EQ(t.cy, 117);
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    const DWORD group = BS_GROUPBOX, radio = BS_AUTORADIOBUTTON;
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
    for (int i : {7, 8, 9}) EXPECT_FALSE(t.items[i].style & WS_GROUP) << i;
    EXPECT_TRUE(t.items[10].style & WS_GROUP);
}

TEST_F(ModifierResources, AboutTemplateIsAModalPopupWithItsTextAndPicture) {
    const DialogTemplate t = ReadDialogTemplate(module, 163);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.cx, 224);
    EXPECT_EQ(t.cy, 63);
    EXPECT_EQ(t.caption, "About Tavrin Modifier");
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    ASSERT_EQ(t.items.size(), 3u);
    const std::string text = t.items[1].text;
    const std::vector<ExpectedItem> items = {
        {-1, "Button", "", 3, 0, 217, 59, BS_GROUPBOX, false},
        {-1, "Static", text.c_str(), 109, 6, 109, 49, SS_LEFT, false},
        {1057, "Static", "#121", 7, 6, 97, 49, SS_BITMAP, false},
    };
    ExpectItems(t, items);
    ExpectAboutText(text);
}

TEST_F(ModifierResources, AboutTextIsTheFramesAboutText) {
    HMODULE frame = GetModuleHandleA("tavrin.dlo");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ReadDialogTemplate(module, 163).items.at(1).text,
              ReadDialogTemplate(frame, 109).items.at(1).text);
}

struct BitmapCase {
    const char* name;
    int id, width, height, bits;
};

const BitmapCase kBitmaps[] = {
    {"bitmap 114", 114, 16, 16, 8},   {"bitmap 115", 115, 16, 16, 1},
    {"bitmap 121", 121, 142, 76, 24}, {"bitmap 125", 125, 16, 16, 1},
    {"bitmap 126", 126, 16, 16, 8},   {"bitmap 127", 127, 148, 60, 24},
};

class ModifierBitmap : public ModifierResources, public testing::WithParamInterface<BitmapCase> {};

TEST_P(ModifierBitmap, HasItsSizeAndDepth) {
    const BitmapCase& c = GetParam();
    const BitmapResource b = ReadBitmapResource(module, c.id);
    ASSERT_TRUE(b.found) << c.id;
    EXPECT_EQ(b.width, c.width) << c.id;
    EXPECT_EQ(b.height, c.height) << c.id;
    EXPECT_EQ(b.bits, c.bits) << c.id;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, ModifierBitmap, testing::ValuesIn(kBitmaps), ByCaseName());

TEST_F(ModifierResources, AboutImageIsAGreenMarkAndHelpImageABlueOneEachUnderItsMask) {
    ExpectMarkUnderMask(module, IDB_ABOUT, IDB_ABOUT_MASK, true);
    ExpectMarkUnderMask(module, IDB_HELP, IDB_HELP_MASK, false);
}

struct StringCase {
    const char* name;
    int id;
    const char* text;
};

const StringCase kStrings[] = {
    {"parameters", 2, "Parameters"}, {"channel", 18, "UVW Channel"}, {"class name", 19, "Tavrin"}};

class ModifierString : public ModifierResources, public testing::WithParamInterface<StringCase> {};

TEST_P(ModifierString, HoldsTheTextTheModifierUses) {
    char text[256];
    ASSERT_GT(LoadStringA(module, GetParam().id, text, sizeof text), 0) << GetParam().id;
    EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Strings, ModifierString, testing::ValuesIn(kStrings), ByCaseName());

TEST_F(ModifierResources, StringTableHoldsTheLibraryDescription) {
    char text[256];
    EXPECT_GT(LoadStringA(module, 4, text, sizeof text), 0);
}

}  // namespace
