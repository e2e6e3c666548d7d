#include <gtest/gtest.h>

#include "modifier_support.h"
#include "resources/tavrinmod_resource.h"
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

TEST_F(ModifierResources, BitmapsHaveTheirSizesAndDepths) {
    struct Case {
        int id, width, height, bits;
    };
    for (const Case& c : {Case{114, 16, 16, 8}, Case{115, 16, 16, 1}, Case{121, 142, 76, 24},
                          Case{125, 16, 16, 1}, Case{126, 16, 16, 8}, Case{127, 148, 60, 24}}) {
        const BitmapResource b = ReadBitmapResource(module, c.id);
        ASSERT_TRUE(b.found) << c.id;
        EXPECT_EQ(b.width, c.width) << c.id;
        EXPECT_EQ(b.height, c.height) << c.id;
        EXPECT_EQ(b.bits, c.bits) << c.id;
    }
}

TEST_F(ModifierResources, AboutImageIsAGreenMarkAndHelpImageABlueOneEachUnderItsMask) {
    ExpectMarkUnderMask(module, IDB_ABOUT, IDB_ABOUT_MASK, true);
    ExpectMarkUnderMask(module, IDB_HELP, IDB_HELP_MASK, false);
}

TEST_F(ModifierResources, StringTableHoldsTheTextsTheModifierUses) {
    char text[256];
    struct Case {
        int id;
        const char* text;
    };
    for (const Case& c : {Case{2, "Parameters"}, Case{18, "UVW Channel"}, Case{19, "Tavrin"}}) {
        ASSERT_GT(LoadStringA(module, c.id, text, sizeof text), 0) << c.id;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_GT(LoadStringA(module, 4, text, sizeof text), 0);
}

}  // namespace
