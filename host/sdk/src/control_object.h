#pragma once

#include <cstring>

#include "hostsdk/heap.h"
#include "hostsdk/win_types.h"

// What the host's custom controls share: each window of their classes holds one object in its
// extra bytes. The object lives until its window is gone and every interface handed out for it
// has been released, so an interface kept too long finds a control with no window.
class ControlObject : public MaxHeapOperators {
public:
    explicit ControlObject(HWND window) : hwnd(window) {}
    virtual ~ControlObject() = default;
    ControlObject(const ControlObject&) = delete;
    ControlObject& operator=(const ControlObject&) = delete;

    // An interface handed out for the control.
    void Hold() { ++holds; }
    void Drop() {
        if (--holds == 0) delete this;
    }

    virtual LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

protected:
    // Draws the whole control, for WM_PAINT and WM_PRINTCLIENT alike.
    virtual void Paint(HDC dc) = 0;

    HWND hwnd;  // null once the window is gone

private:
    template <class Control>
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    int holds = 1;  // the window's own, and one per interface handed out
};

// The window procedure of a control class: makes the object with the window and lets it go
// with it.
template <class Control>
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* control = reinterpret_cast<Control*>(GetWindowLongPtrA(hwnd, 0));
    if (msg == WM_NCCREATE) {
        control = new (std::nothrow) Control(hwnd);
        if (!control) return FALSE;
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(control));
    }
    if (!control) return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    ControlObject* object = control;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        object->Paint(dc);
        EndPaint(hwnd, &ps);
    } else if (msg == WM_PRINTCLIENT) {
        object->Paint(reinterpret_cast<HDC>(wp));
    } else {
        result = control->Handle(msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, 0, 0);
        control->hwnd = nullptr;
        control->Drop();
    }
    return result;
}

// The one place that turns a window into the control object of class Control: null unless
// the window is one of that class's.
template <class Control>
Control* ControlOf(HWND hwnd) {
    char name[32] = "";
    if (!hwnd || !GetClassNameA(hwnd, name, sizeof name) ||
        std::strcmp(name, Control::kClassName) != 0)
        return nullptr;
    return reinterpret_cast<Control*>(GetWindowLongPtrA(hwnd, 0));
}

// Registers a control class of this module, visible to the dialogs of every module.
template <class Control>
void RegisterControlClass(HINSTANCE module, HBRUSH background) {
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ControlWindowProc<Control>;
    wc.cbWndExtra = sizeof(Control*);
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = Control::kClassName;
    RegisterClassA(&wc);
}
