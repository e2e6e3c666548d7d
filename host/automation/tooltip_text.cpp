/*
 * Looks through the calling thread's top-level windows for a tooltip control that knows the given
 * control, and copies out its text.
 */
#include "host/automation/tooltip_text.h"

// After windows.h, whose types it uses.
#include <commctrl.h>

namespace automation {

bool TooltipText(HWND control, std::string& text) {
    struct Search {
        HWND control;
        std::string text;
        bool found = false;
    } search{control, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[64] = "";
            GetClassNameA(w, cls, sizeof cls);
            // TRUE moves on to the next window; FALSE, below, ends the search at the first match.
            if (lstrcmpiA(cls, TOOLTIPS_CLASSA) != 0) return TRUE;
            char buffer[1024] = "";
            TOOLINFOA tool = {};
            tool.cbSize = sizeof tool;
            // A tool matches only if it was added with the control's parent as hwnd and the
            // control's handle as its id.
            tool.hwnd = GetParent(s->control);
            tool.uId = reinterpret_cast<UINT_PTR>(s->control);
            tool.lpszText = buffer;
            if (!SendMessageA(w, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool))) return TRUE;
            // The query filled the structure, so the buffer is set again.
            tool.lpszText = buffer;
            SendMessageA(w, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&tool));
            s->text = buffer;
            s->found = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) text = search.text;
    return search.found;
}

}  // namespace automation
