#pragma once

#include <windows.h>

#include <vector>

// A plain top-level window that holds controls made by a test and records the notifications
// they send it (WM_COMMAND and the custom controls' own messages).
class ControlHost {
public:
    struct Note {
        UINT msg;
        int id;
        int code;  // the high word of wParam
    };

    ControlHost() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestControlHost";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                               0, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ControlHost() { DestroyWindow(hwnd); }
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND Add(const char* cls, const char* text, int id, int x, int y, int w, int h,
             DWORD style = 0) {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
    }
    int Count(UINT msg, int id) const {
        int n = 0;
        for (const Note& note : notes) n += note.msg == msg && note.id == id;
        return n;
    }

    HWND hwnd = nullptr;
    std::vector<Note> notes;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ControlHost*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && (msg == WM_COMMAND || (msg >= WM_USER && msg < WM_APP)))
            self->notes.push_back({msg, LOWORD(wp), HIWORD(wp)});
        return DefWindowProcA(w, msg, wp, lp);
    }
};

// A click as the mouse gives it: button down and up at a point of the window's client area.
inline void ClickAt(HWND w, int x, int y, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    SendMessageA(w, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(w, up, 0, MAKELPARAM(x, y));
}

// Keys as the keyboard gives them to the focused window.
inline void PressKey(HWND w, WPARAM key) {
    SendMessageA(w, WM_KEYDOWN, key, 1);
    SendMessageA(w, WM_KEYUP, key, 0xC0000001);
}

inline void TypeText(HWND w, const char* text) {
    for (const char* c = text; *c; ++c) SendMessageA(w, WM_CHAR, static_cast<unsigned char>(*c), 1);
}
