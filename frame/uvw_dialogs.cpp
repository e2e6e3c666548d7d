/*
 * Wraps the Windows open and save dialogs and a message box, so that both commands use the same
 * filter, start folder and wording.
 */
#include "frame/uvw_dialogs.h"

#include <commdlg.h>

#include "core/host.h"

BOOL ShowUVWFileDialog(HWND owner, char (&path)[256], const char* title, bool save) {
    FilterList filter;
    filter.Append("UVW File");
    filter.Append("*.uvw");
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 0;
    // The buffer serves as input and output, so it must hold a terminated string before the call.
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = GetCOREInterface()->GetDir(APP_EXPORT_DIR);
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    ofn.lpstrDefExt = "uvw";
    return save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
}

bool JustOneTavrinSelected(HWND owner, int selectedNodes) {
    if (selectedNodes == 1) return true;
    MessageBoxA(owner, "Please select just one Tavrin", "Tavrin", MB_OK);
    return false;
}
