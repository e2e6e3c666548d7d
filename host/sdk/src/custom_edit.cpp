/*
 * Wraps a system edit field in a framed window and decides when the typed text counts. Handle
 * creates the field in WM_CREATE and passes text, font, size and enable messages on to it, so the
 * outer window can be used as if it were the field. FieldProc sees the field's messages first and
 * calls TakeText on Enter or loss of focus. `field` is null before creation and again from
 * WM_DESTROY on, which is why its users test it.
 */
#include "custom_edit.h"

#include <cmath>
#include <cstdlib>

#include "spinner_control.h"

namespace {

constexpr int kFieldId = 1;

}  // namespace

bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // strtod leaves end at the start when it finds no number, so empty text fails here. "12 "
    // passes, while "12mm" stops at the m and fails; "inf", "nan" and an overflowing "1e999" fail
    // the finite test.
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == 0 && std::isfinite(value);
}

void CustEditControl::SetText(const char* text) {
    if (field) SetWindowTextA(field, text ? text : "");
}

void CustEditControl::GetText(char* text, int size) {
    if (size <= 0) return;
    text[0] = 0;
    if (field) GetWindowTextA(field, text, size);
}

float CustEditControl::GetFloat(BOOL* valid) {
    char text[128];
    GetText(text, sizeof text);
    double v = 0.0;
    const bool ok = ParseNumber(text, v);
    if (valid) *valid = ok;
    // Unreadable text gives 0, which a caller passing null for valid cannot tell from a typed 0.
    return ok ? static_cast<float>(v) : 0.0f;
}

int CustEditControl::GetInt(BOOL* valid) {
    char text[128];
    GetText(text, sizeof text);
    double v = 0.0;
    // The range is tested before rounding, so the result fits an int: "2.6" gives 3, "-2.5" gives
    // -3, and "3e9" is invalid.
    const bool ok = ParseNumber(text, v) && std::fabs(v) < 2147483647.0;
    if (valid) *valid = ok;
    return ok ? static_cast<int>(std::lround(v)) : 0;
}

void CustEditControl::TakeText() {
    // Setting the text back below must not take it again.
    if (taking || !hwnd) return;
    taking = true;
    // A linked spinner takes the text itself; the message to the parent is sent only when there is
    // none.
    if (SpinnerControlObject* s = ControlOf<SpinnerControlObject>(spinner)) {
        char text[128];
        GetText(text, sizeof text);
        s->TakeTypedText(text);
    } else {
        SendMessageA(GetParent(hwnd), WM_CUSTEDIT_ENTER, GetDlgCtrlID(hwnd),
                     reinterpret_cast<LPARAM>(hwnd));
    }
    taking = false;
}

LRESULT CALLBACK CustEditControl::FieldProc(HWND f, UINT msg, WPARAM wp, LPARAM lp) {
    CustEditControl* edit = ControlOf<CustEditControl>(GetParent(f));
    if (!edit) return DefWindowProcA(f, msg, wp, lp);
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_RETURN) {
                edit->TakeText();
                // Selecting everything lets the next typing replace the value just taken.
                SendMessageA(f, EM_SETSEL, 0, -1);
                return 0;
            }
            break;
        case WM_CHAR:
            // The Enter key also arrives as a character, at which a single-line edit field would
            // beep.
            if (wp == '\r' || wp == '\n') return 0;
            break;
        case WM_KILLFOCUS:
            // Passed on afterwards, as the system field must also see the loss of focus to put
            // away its caret.
            edit->TakeText();
            break;
        case WM_GETDLGCODE: {
            // The dialog manager hands Enter to the field instead of the default button.
            LRESULT code = CallWindowProcA(edit->fieldProc, f, msg, wp, lp);
            const MSG* m = reinterpret_cast<const MSG*>(lp);
            if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
            return code;
        }
        default:
            break;
    }
    return CallWindowProcA(edit->fieldProc, f, msg, wp, lp);
}

void CustEditControl::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}

LRESULT CustEditControl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            // The field sits one pixel inside each edge, leaving room for the frame Paint draws: a
            // width of 100 gives 98, and a width of 2 or less gives 0 rather than a negative size.
            field =
                CreateWindowExA(0, "EDIT", cs->lpszName, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1,
                                1, cs->cx > 2 ? cs->cx - 2 : 0, cs->cy > 2 ? cs->cy - 2 : 0, hwnd,
                                reinterpret_cast<HMENU>(kFieldId), cs->hInstance, nullptr);
            // Answering -1 to WM_CREATE makes the creation of the outer window fail too.
            if (!field) return -1;
            fieldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CustEditControl::FieldProc)));
            return 0;
        }
        case WM_SIZE:
            if (field)
                MoveWindow(field, 1, 1, LOWORD(lp) > 2 ? LOWORD(lp) - 2 : 0,
                           HIWORD(lp) > 2 ? HIWORD(lp) - 2 : 0, TRUE);
            return 0;
        case WM_SETFONT:
            if (field) SendMessageA(field, WM_SETFONT, wp, lp);
            return 0;
        case WM_GETFONT:
            return field ? SendMessageA(field, WM_GETFONT, 0, 0) : 0;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return field ? SendMessageA(field, msg, wp, lp) : 0;
        case WM_SETFOCUS:
            if (field) {
                SetFocus(field);
                SendMessageA(field, EM_SETSEL, 0, -1);
            }
            return 0;
        case WM_ENABLE:
            if (field) EnableWindow(field, static_cast<BOOL>(wp));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL;
        case WM_DESTROY:
            // Children go after their parent: the field must not take its text as it goes.
            if (field)
                SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldProc));
            field = nullptr;
            if (SpinnerControlObject* s = ControlOf<SpinnerControlObject>(spinner)) s->ForgetEdit();
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}
