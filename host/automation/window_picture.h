#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace automation {

// A window as the screen would show it, 32-bit pixels top row first (blue, green, red, alpha).
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Draws the window and its visible children into a DIB with PrintWindow, each child at its
// place: wine's PrintWindow draws a window's client area only, so the children are printed one
// by one, and a top-level window's frame and caption are drawn here. False for no window.
bool TakeWindowPicture(HWND window, WindowPicture& picture);

// Saves the picture as a PNG; the file appears whole or not at all. False with error naming
// the file and the reason.
bool SavePng(const WindowPicture& picture, const std::string& path, std::string& error);

// Both at once.
bool SaveWindowPng(HWND window, const std::string& path, std::string& error);

}  // namespace automation
