/*
 * Turns window messages into the look and clicks of a push or check button. Handle receives the
 * messages: a press, move and release of the mouse set `tracking` and `pressed`, and a completed
 * press ends in Click, which settles the check state and notifies the parent. State changes only
 * invalidate the window through Redraw; Paint then draws from the fields and from the window's own
 * text and enabled flag. The tooltip is a separate window, made when SetTooltip first turns it on
 * and taken down in WM_DESTROY.
 */
#include "custom_button.h"

#include <commctrl.h>

#include "hostsdk/pick_mode.h"

void CustButtonControl::SetText(const char* text) {
    if (hwnd) SetWindowTextA(hwnd, text ? text : "");
}

void CustButtonControl::GetText(char* text, int size) {
    // Even the terminator written next needs one byte, so a size of zero or less leaves the buffer
    // untouched. Without a window the caller gets an empty string.
    if (size <= 0) return;
    text[0] = 0;
    if (hwnd) GetWindowTextA(hwnd, text, size);
}

void CustButtonControl::SetImage(HIMAGELIST list, int iOutEn, int iInEn, int iOutDis, int iInDis,
                                 int w, int h) {
    // Only the handle is kept and this class never destroys it, so the list must live as long as
    // the button may paint it.
    images = list;
    imageIndex[0] = iOutEn;
    imageIndex[1] = iInEn;
    imageIndex[2] = iOutDis;
    imageIndex[3] = iInDis;
    imageW = w;
    imageH = h;
    Redraw();
}

void CustButtonControl::SetTooltip(bool onOff, const char* text) {
    if (!hwnd) return;
    if (!onOff) {
        // The system destroys an owned popup along with its owner, so the stored handle may
        // already be dead when WM_DESTROY leads here.
        if (tooltip && IsWindow(tooltip)) DestroyWindow(tooltip);
        tooltip = nullptr;
        return;
    }
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    // The button window itself is the tool, and TTF_SUBCLASS lets the tooltip watch its mouse
    // messages, so Handle need not relay any. The same hwnd and uId pair finds the tool again when
    // the text is updated.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(hwnd);
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
    tool.lpszText = const_cast<char*>(text ? text : "");
    if (tooltip && IsWindow(tooltip)) {
        SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    tooltip = CreateWindowExA(
        WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), nullptr);
    if (tooltip) SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CustButtonControl::SetCheck(BOOL on) {
    // Any nonzero value counts as on, so SetCheck(2) on a checked button changes and repaints
    // nothing. The parent is not told from here; Click does that.
    if (checked == (on != FALSE)) return;
    checked = on != FALSE;
    Redraw();
}

void CustButtonControl::Enable(BOOL onOff) {
    if (hwnd) EnableWindow(hwnd, onOff);
}

BOOL CustButtonControl::IsEnabled() {
    return hwnd && IsWindowEnabled(hwnd);
}

void CustButtonControl::SetHighlightColor(COLORREF color) {
    highlight = color;
    Redraw();
}

void CustButtonControl::Redraw() {
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void CustButtonControl::Click() {
    // The state flips before the message goes out, so a parent that asks for it while handling
    // WM_COMMAND sees the new one.
    if (type == CBT_CHECK) SetCheck(!checked);
    const int id = GetDlgCtrlID(hwnd);
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

void CustButtonControl::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    const bool in = pressed || checked;
    const bool enabled = IsWindowEnabled(hwnd);
    // Both branches fill the whole client area because WM_ERASEBKGND paints nothing; otherwise old
    // pixels would show behind the transparent image or text.
    if (checked) {
        HBRUSH wash = CreateSolidBrush(highlight);
        FillRect(dc, &r, wash);
        DeleteObject(wash);
    } else {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawEdge(dc, &r, in ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int shift = in ? 1 : 0;
    if (images) {
        // Disabled and sunken gives 2 + 1 = 3, the iInDis image; enabled and raised gives 0,
        // iOutEn.
        const int index = imageIndex[(enabled ? 0 : 2) + (in ? 1 : 0)];
        // A 16 pixel image in a 24 pixel wide button starts at x = 4, or at 5 when sunken.
        const int x = (r.right - imageW) / 2 + shift, y = (r.bottom - imageH) / 2 + shift;
        ImageList_Draw(images, index, dc, x, y, ILD_TRANSPARENT);
    } else {
        char text[256] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT t = {r.left + 2 + shift, r.top + 1 + shift, r.right - 2 + shift, r.bottom - 1 + shift};
        DrawTextA(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (oldFont) SelectObject(dc, oldFont);
    }
}

LRESULT CustButtonControl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFONT:
            font = reinterpret_cast<HFONT>(wp);
            if (LOWORD(lp)) Redraw();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font);
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default procedure stores the new text first, since Paint reads it back from the
            // window.
            const LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
            Redraw();
            return r;
        }
        case WM_GETDLGCODE:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled(hwnd)) return 0;
            SetFocus(hwnd);
            // With the capture, moves and the release still arrive when the cursor has left the
            // button, so a release outside ends the press without a click.
            SetCapture(hwnd);
            tracking = pressed = true;
            Redraw();
            return 0;
        case WM_MOUSEMOVE:
            if (tracking) {
                RECT r;
                GetClientRect(hwnd, &r);
                // Under capture, positions left of or above the button are negative; the casts
                // keep -5 from becoming 65531.
                const POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
                const bool over = PtInRect(&r, p) != FALSE;
                if (over != pressed) {
                    pressed = over;
                    Redraw();
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (tracking) {
                // The outcome is saved and the flags cleared before ReleaseCapture, which sends
                // WM_CAPTURECHANGED back here at once; that case then finds nothing to cancel.
                const bool click = pressed;
                tracking = pressed = false;
                ReleaseCapture();
                Redraw();
                if (click) Click();
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (tracking && reinterpret_cast<HWND>(lp) != hwnd) {
                tracking = pressed = false;
                Redraw();
            }
            return 0;
        case BM_CLICK:
            // As a click at the button's corner, like the system's buttons.
            SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            // No move comes in between, so `pressed` is still set and the release clicks. A
            // disabled button never began tracking and ignores it.
            SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
            return 0;
        case BM_GETCHECK:
            return checked ? BST_CHECKED : BST_UNCHECKED;
        case BCM_GETIMAGELIST: {
            auto* info = reinterpret_cast<BUTTON_IMAGELIST*>(lp);
            if (!info) return FALSE;
            *info = BUTTON_IMAGELIST{};
            info->himl = images;
            info->uAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
            return images != nullptr;
        }
        case WM_KEYDOWN:
            if (wp == VK_SPACE) Click();
            // The user leaves pick mode with Escape wherever the focus is in the panel.
            if (wp == VK_ESCAPE && GetCurPickMode()) ClearPickMode();
            return 0;
        case WM_RBUTTONUP:
            if (GetCurPickMode()) ClearPickMode();
            return 0;
        case WM_DESTROY:
            SetTooltip(false, nullptr);
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}
