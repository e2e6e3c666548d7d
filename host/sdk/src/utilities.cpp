#include "hostsdk/utilities.h"

#include <cstring>

BOOL DoesFileExist(const char* file, bool allowDirectory) {
    const DWORD attributes = GetFileAttributesA(file);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    return allowDirectory || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void FilterList::Append(const char* s) {
    // The list always ends in two NULs: drop the closing one, add the text and its NUL, close.
    if (text.Count()) text.SetCount(text.Count() - 1, FALSE);
    text.Append(static_cast<int>(std::strlen(s)) + 1, s, 64);
    const char end = 0;
    text.Append(1, &end);
}

void CenterWindow(HWND window, HWND parent) {
    RECT area, own;
    if (parent)
        GetWindowRect(parent, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    const int x = area.left + ((area.right - area.left) - w) / 2;
    const int y = area.top + ((area.bottom - area.top) - h) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
