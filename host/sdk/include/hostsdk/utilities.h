#pragma once

#include "hostsdk/cstr.h"
#include "hostsdk/export.h"
#include "hostsdk/tab.h"
#include "hostsdk/win_types.h"

// True when a file of that path exists (or a folder, with allowDirectory).
HOSTSDK_API BOOL DoesFileExist(const char* file, bool allowDirectory = true);

// Builds the filter string of a common file dialog: description and pattern pairs, each
// NUL-terminated, and a final NUL.
class HOSTSDK_API FilterList {
public:
    void Append(const char* text);
    operator const char*() const { return text.Count() ? text.Addr(0) : "\0"; }

private:
    Tab<char> text;
};

// Centres a window on another (on the screen's work area when there is none). A top-level
// window that fits on the screen is kept on it; a child is placed within its parent's client
// area coordinates.
HOSTSDK_API void CenterWindow(HWND window, HWND parent);
