#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/resource_expectations.h"
#include "tests/support/scene_fixture.h"

// The resources of a plug-in, read from its module as the host loaded it.
class PluginResources : public SceneTest {
protected:
    explicit PluginResources(const char* file) : file(file) {}

    void SetUp() override {
        SceneTest::SetUp();
        module = GetModuleHandleA(file);
        ASSERT_NE(module, nullptr) << file;
    }

    HMODULE module = nullptr;

private:
    const char* file;
};

// What a dialog template says of itself (a rollout's caption is not checked: null).
struct ExpectedTemplate {
    DWORD style;
    int cx, cy;
    const char* caption;
    const char* font;
    int pointSize;
};

inline void ExpectTemplate(const DialogTemplate& t, const ExpectedTemplate& want) {
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.style, want.style);
    EXPECT_EQ(t.cx, want.cx);
    EXPECT_EQ(t.cy, want.cy);
    if (want.caption) {
        EXPECT_EQ(t.caption, want.caption);
    }
    EXPECT_EQ(t.font, want.font);
    EXPECT_EQ(t.pointSize, want.pointSize);
}

// The style of both About dialogs: a modal popup with a caption and a close box.
constexpr DWORD kAboutStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// An About template: a group box, the About text and the picture, where `items` puts them; the
// text is the template's own, checked as an About text.
inline void ExpectAboutTemplate(const DialogTemplate& t, const ExpectedTemplate& want,
                                std::vector<ExpectedItem> items) {
    ASSERT_NO_FATAL_FAILURE(ExpectTemplate(t, want));
    ASSERT_EQ(t.items.size(), 3u);
    const std::string text = t.items[1].text;
    items.at(1).text = text.c_str();
    ExpectItems(t, items);
    ExpectAboutText(text);
}

// A bitmap of the plug-in, its size and colour depth.
struct BitmapCase {
    const char* name;
    int id, width, height, bits;
};

inline void ExpectBitmap(HMODULE module, const BitmapCase& c) {
    const BitmapResource b = ReadBitmapResource(module, c.id);
    ASSERT_TRUE(b.found) << c.id;
    EXPECT_EQ(b.width, c.width) << c.id;
    EXPECT_EQ(b.height, c.height) << c.id;
    EXPECT_EQ(b.bits, c.bits) << c.id;
}

// A string of the plug-in's string table.
struct StringCase {
    const char* name;
    int id;
    const char* text;
};

inline void ExpectString(HMODULE module, const StringCase& c) {
    char text[256];
    ASSERT_GT(LoadStringA(module, c.id, text, sizeof text), 0) << c.id;
    EXPECT_STREQ(text, c.text);
}
