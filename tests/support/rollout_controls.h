#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <string>

#include "host/automation/tooltip_text.h"

// What a user sees of a rollout's controls and how they press them, through the window system
// alone.

inline std::string TextOf(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// The text of the tooltip a control shows.
inline std::string TooltipOf(HWND control) {
    std::string text;
    return automation::TooltipText(control, text) ? text : "(no tooltip)";
}

// The image list an image button shows, or null.
inline HIMAGELIST ImageListOf(HWND button) {
    BUTTON_IMAGELIST info = {};
    if (!SendMessageA(button, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&info))) return nullptr;
    return info.himl;
}

// Escape pressed on a control that has the focus, as the keyboard gives it.
inline void PressKeyEscape(HWND control) {
    SendMessageA(control, WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageA(control, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}

// A value typed into an edit field (a CustEdit takes its typing in an edit of its own) and
// Enter pressed, as the keyboard gives them.
inline void TypeInto(HWND field, const char* text) {
    SetFocus(field);
    HWND typing = GetFocus();
    SendMessageA(typing, EM_SETSEL, 0, -1);
    for (const char* c = text; *c; ++c)
        SendMessageA(typing, WM_CHAR, static_cast<unsigned char>(*c), 1);
    SendMessageA(typing, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageA(typing, WM_KEYUP, VK_RETURN, 0xC0000001);
}

// A left click in the middle of a control, as the mouse gives it.
inline void Click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(control, WM_LBUTTONUP, 0, at);
}

// The centre of a window's rectangle.
inline POINT CentreOf(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The dialog of this thread with that caption, or null. (FindWindow would look at every
// process's windows, and tests run side by side show the same dialogs.)
inline HWND ThreadDialog(const std::string& caption) {
    struct Search {
        const std::string& caption;
        HWND found = nullptr;
    } search{caption};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (lstrcmpA(cls, "#32770") != 0 || TextOf(w) != s->caption) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
