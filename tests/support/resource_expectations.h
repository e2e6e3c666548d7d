#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bitmap_resource.h"
#include "tests/support/dialog_template.h"

// The items of a dialog template, in template order, against what they must be.
inline void ExpectItems(const DialogTemplate& t, const std::vector<ExpectedItem>& expected) {
    ASSERT_EQ(t.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogItem& got = t.items[i];
        const ExpectedItem& want = expected[i];
        SCOPED_TRACE(testing::Message() << "item " << i << " \"" << want.text << "\"");
        EXPECT_EQ(got.id, want.id);
        EXPECT_TRUE(SameClass(got.windowClass, want.windowClass)) << got.windowClass;
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style & 0xFFFF, want.kind);
        EXPECT_EQ((got.style & WS_TABSTOP) != 0, want.tabStop);
        EXPECT_EQ(got.style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
    }
}

// Where the mask is black the image shows its mark in its colour; elsewhere the image is grey
// and the mask white, so the button shows through.
inline void ExpectMarkUnderMask(HMODULE module, int imageId, int maskId, bool green) {
    const BitmapResource image = ReadBitmapResource(module, imageId);
    const BitmapResource mask = ReadBitmapResource(module, maskId);
    ASSERT_TRUE(image.found && mask.found);
    int marked = 0, coloured = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t m = mask.At(x, y), p = image.At(x, y);
            ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << x << "," << y;
            if (m == 0xFFFFFF) {
                EXPECT_EQ(p, 0xC0C0C0u) << x << "," << y;
                continue;
            }
            ++marked;
            const int own = green ? Green(p) : Blue(p);
            coloured += own > Red(p) && own > (green ? Blue(p) : Green(p));
        }
    }
    EXPECT_GT(marked, 30) << "a mark of some size";
    EXPECT_LT(marked, 16 * 16 / 2) << "a mark, not a filled square";
    EXPECT_GT(coloured, marked / 2) << "mostly in its colour";
}

// An About text of six lines: the name and version, a date, an empty line, three credit lines.
inline void ExpectAboutText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "Tavrin 1.0");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_TRUE(lines[2].empty());
    for (int i = 3; i < 6; ++i) EXPECT_FALSE(lines[i].empty()) << i;
}
