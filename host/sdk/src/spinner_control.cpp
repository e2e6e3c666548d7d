/*
 * Runs a spinner, whose value changes by clicks on its arrows, by dragging, by a right click that
 * resets it, or by text typed into a linked edit field. Each change passes through Set, which
 * clamps the value, rounds it for a whole-number spinner, refreshes the field and, if asked, tells
 * the parent window. Handle turns mouse messages into calls of Set between a button-down and a
 * button-up notification; tracking, direction and lastY hold the state of the press in between.
 */
#include "spinner_control.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "custom_edit.h"

namespace {

// A value as a spinner's field shows it: a whole number, or up to three decimals (at least one).
void FormatSpinnerValue(double value, bool integer, char* text, int size) {
    if (integer) {
        std::snprintf(text, size, "%lld", std::llround(value));
        return;
    }
    // 2.500 becomes 2.5, while 3.000 stops at 3.0 because the loop does not pass the first
    // decimal.
    std::snprintf(text, size, "%.3f", value);
    // Trailing zeros say nothing; one decimal stays, so a float reads as one.
    char* point = std::strchr(text, '.');
    if (!point) return;
    char* end = text + std::strlen(text) - 1;
    while (end > point + 1 && *end == '0') *end-- = 0;
    // -0.0004 prints as -0.000 and is cut to -0.0, so the sign goes. The length before the move
    // equals the remaining characters plus the closing NUL.
    if (std::strcmp(text, "-0.0") == 0) std::memmove(text, text + 1, std::strlen(text));
}

}  // namespace

int SpinnerControlObject::GetIVal() {
    return static_cast<int>(std::llround(value));
}

void SpinnerControlObject::Set(double v, bool notify) {
    v = std::min(std::max(v, low), high);
    if (integer) v = static_cast<double>(std::llround(v));
    value = v;
    // The field is refreshed first, so it already shows the new value when the parent reacts.
    Show();
    if (notify) Notify(CC_SPINNER_CHANGE, tracking);
}

void SpinnerControlObject::Limit(double lo, double hi, bool limitValue) {
    low = lo;
    high = hi;
    // Without limitValue the current value may lie outside the new limits until the next Set.
    if (limitValue) Set(value, false);
}

void SpinnerControlObject::SetLimits(float lo, float hi, int limitCurValue) {
    Limit(lo, hi, limitCurValue != 0);
}

void SpinnerControlObject::SetLimits(int lo, int hi, int limitCurValue) {
    Limit(lo, hi, limitCurValue != 0);
}

void SpinnerControlObject::LinkToEdit(HWND editWindow, int type) {
    if (CustEditControl* old = ControlOf<CustEditControl>(edit)) old->LinkSpinner(nullptr);
    edit = editWindow;
    integer = type == EDITTYPE_SPIN_INT;
    if (CustEditControl* e = ControlOf<CustEditControl>(edit)) e->LinkSpinner(hwnd);
    // Rounds the value if the spinner now holds whole numbers, and fills the new field without
    // telling the parent.
    Set(value, false);
}

void SpinnerControlObject::TakeTypedText(const char* text) {
    double typed = 0.0;
    if (!ParseNumber(text, typed)) {
        Show();
        return;
    }
    const double before = value;
    Set(typed, false);
    // Compared after clamping: with a high limit and value of 10, typing 50 tells the parent
    // nothing.
    if (value != before) Notify(CC_SPINNER_CHANGE, false);
}

void SpinnerControlObject::Show() {
    if (!edit) return;
    char text[64];
    FormatSpinnerValue(value, integer, text, sizeof text);
    if (CustEditControl* e = ControlOf<CustEditControl>(edit)) e->SetText(text);
}

void SpinnerControlObject::Notify(UINT msg, bool flag) {
    if (!hwnd) return;
    // The parent finds the control id in the low word and the flag in the high word, and has
    // handled the message before this returns.
    SendMessageA(GetParent(hwnd), msg, MAKEWPARAM(GetDlgCtrlID(hwnd), flag ? TRUE : FALSE),
                 reinterpret_cast<LPARAM>(hwnd));
}

void SpinnerControlObject::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    const int middle = r.bottom / 2;
    const UINT disabled = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
    RECT up = {r.left, r.top, r.right, middle};
    RECT down = {r.left, middle, r.right, r.bottom};
    DrawFrameControl(dc, &up, DFC_SCROLL,
                     DFCS_SCROLLUP | disabled | (tracking && direction > 0 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL,
                     DFCS_SCROLLDOWN | disabled | (tracking && direction < 0 ? DFCS_PUSHED : 0));
}

LRESULT SpinnerControlObject::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(hwnd)) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            const int y = static_cast<short>(HIWORD(lp));
            direction = y < r.bottom / 2 ? 1 : -1;
            lastY = y;
            tracking = true;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            // The parent hears of the press before the first change of the value.
            Notify(CC_SPINNER_BUTTONDOWN, false);
            Set(value + direction * scale, true);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (tracking) {
                // Dragging up raises the value, one step a pixel.
                const int y = static_cast<short>(HIWORD(lp));
                if (y != lastY) {
                    // Moving from y 40 to y 37 is 3 steps up, which adds 0.3 at a scale of 0.1.
                    const int moved = lastY - y;
                    lastY = y;
                    Set(value + moved * scale, true);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (tracking) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case
                // would otherwise send a second button-up.
                tracking = false;
                ReleaseCapture();
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(CC_SPINNER_BUTTONUP, true);
            }
            return 0;
        case UDM_GETBUDDY:
            // As the system's up-down control names the field it drives.
            return reinterpret_cast<LRESULT>(edit);
        case WM_RBUTTONUP:
            if (!tracking && IsWindowEnabled(hwnd)) Set(resetValue, true);
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window ends the drag as well, but with a FALSE flag
            // where a normal release sends TRUE.
            if (tracking && reinterpret_cast<HWND>(lp) != hwnd) {
                tracking = false;
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(CC_SPINNER_BUTTONUP, false);
            }
            return 0;
        case WM_DESTROY:
            // The field may outlive the spinner and must not keep its window handle.
            if (CustEditControl* e = ControlOf<CustEditControl>(edit)) e->LinkSpinner(nullptr);
            edit = nullptr;
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}
