#include "hostsdk/utilities.h"

#include <algorithm>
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
    RECT area, own, work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    if (!parent || !GetWindowRect(parent, &area)) area = work;
    GetWindowRect(window, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    POINT at = {area.left + ((area.right - area.left) - w) / 2,
                area.top + ((area.bottom - area.top) - h) / 2};
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    if (style & WS_CHILD) {
        // A child is placed in its parent's client coordinates.
        ScreenToClient(GetParent(window), &at);
    } else {
        // A window that fits on the screen is kept there, whatever its parent does.
        if (w <= work.right - work.left)
            at.x = std::min(std::max(at.x, work.left), static_cast<LONG>(work.right - w));
        if (h <= work.bottom - work.top)
            at.y = std::min(std::max(at.y, work.top), static_cast<LONG>(work.bottom - h));
    }
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
