#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A modal dialog made from a template in memory, "Test Dialog": a text, a default OK button
// and a Cancel button. How it closes is chosen per test; it logs what it is given.
class TestDialog {
public:
    enum Mode {
        ClosesOnAnything,      // any command, close or left click ends it (with the id, 7, 9)
        ClosesOnCloseBoxOnly,  // WM_CLOSE ends it with 7; commands and clicks are only logged
        NeverCloses,           // nothing it is given ends it
    };

    explicit TestDialog(Mode m) : mode(m) {}

    INT_PTR Show(HWND owner = nullptr) {
        Build();
        return DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                                       reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner,
                                       Proc, reinterpret_cast<LPARAM>(this));
    }

    // Where a control is in the dialog's client area, in pixels; valid while it is open.
    static RECT PlaceOf(HWND dialog, int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    static constexpr int kTextId = 100;
    std::vector<std::string> log;
    HWND window = nullptr;

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lp);
        auto* self = reinterpret_cast<TestDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (!self) return FALSE;
        switch (msg) {
            case WM_INITDIALOG:
                self->window = dialog;
                return TRUE;
            case WM_COMMAND:
                self->log.push_back("command " + std::to_string(LOWORD(wp)));
                if (self->mode == ClosesOnAnything) EndDialog(dialog, LOWORD(wp));
                return TRUE;
            case WM_CLOSE:
                self->log.push_back("close");
                if (self->mode != NeverCloses) EndDialog(dialog, 7);
                return TRUE;
            case WM_LBUTTONDOWN:
                self->log.push_back("click " + std::to_string(static_cast<short>(LOWORD(lp))) +
                                    " " + std::to_string(static_cast<short>(HIWORD(lp))));
                if (self->mode == ClosesOnAnything) EndDialog(dialog, 9);
                return TRUE;
            default:
                return FALSE;
        }
    }

    void Word(WORD w) { bytes.push_back(w); }
    void Text(const wchar_t* s) {
        do Word(*s);
        while (*s++);
    }
    void Align() {
        if (bytes.size() % 2) Word(0);
    }
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              const wchar_t* text) {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(x), Word(y), Word(cx), Word(cy), Word(id);
        Word(0xFFFF), Word(cls);
        Text(text);
        Word(0);
    }
    void Build() {
        bytes.clear();
        Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Dword(0);
        Word(3), Word(0), Word(0), Word(160), Word(60);
        Word(0), Word(0);
        Text(L"Test Dialog");
        Word(8);
        Text(L"MS Shell Dlg");
        Item(SS_LEFT, 8, 8, 140, 8, kTextId, 0x0082, L"A dialog for the responder.");
        Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 36, 50, 14, IDOK, 0x0080, L"OK");
        Item(BS_PUSHBUTTON | WS_TABSTOP, 64, 36, 50, 14, IDCANCEL, 0x0080, L"Cancel");
    }

    Mode mode;
    std::vector<WORD> bytes;
};
