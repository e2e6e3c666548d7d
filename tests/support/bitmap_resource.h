/*
 * Loads a bitmap resource and converts its pixels to one 32-bit form, so a test can compare
 * colours whatever depth the bitmap is stored in.
 */
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// A bitmap of a module's resources as it is stored: its size and bit depth, and its pixels
// as 0xRRGGBB, top row first.
struct BitmapResource {
    bool found = false;
    int width = 0, height = 0, bits = 0;
    std::vector<uint32_t> pixels;

    // No range check: x and y must lie inside the bitmap. With a width of 16, At(3, 2) reads pixel
    // 35.
    uint32_t At(int x, int y) const { return pixels[y * width + x]; }
};

inline BitmapResource ReadBitmapResource(HMODULE module, int id) {
    BitmapResource b;
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // A bitmap that cannot be loaded gives found == false and no pixels.
    if (!bitmap) return b;
    DIBSECTION dib = {};
    GetObjectA(bitmap, sizeof dib, &dib);
    b.found = true;
    b.width = dib.dsBm.bmWidth;
    b.height = dib.dsBm.bmHeight;
    b.bits = dib.dsBm.bmBitsPixel;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.width;
    // A negative height asks GetDIBits for the top row first.
    info.bmiHeader.biHeight = -b.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    b.pixels.resize(static_cast<size_t>(b.width) * b.height);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, b.height, b.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // Clears the unused top byte, so that a pixel equals a plain 0xRRGGBB value.
    for (uint32_t& p : b.pixels) p &= 0xFFFFFF;
    DeleteObject(bitmap);
    return b;
}

inline int Red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline int Green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline int Blue(uint32_t p) {
    return p & 0xFF;
}
