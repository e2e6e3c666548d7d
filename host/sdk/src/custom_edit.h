#pragma once

#include "control_object.h"
#include "hostsdk/custom_controls.h"

// The CustEdit window class: a one-line system edit field inside a thin frame, which takes
// its text on Enter or when it loses the focus.
class CustEditControl : public ICustEdit, public ControlObject {
public:
    static constexpr const char* kClassName = CUSTEDITWINDOWCLASS;
    explicit CustEditControl(HWND window) : ControlObject(window) {}

    // from ICustEdit
    void SetText(const char* text) override;
    void GetText(char* text, int size) override;
    float GetFloat(BOOL* valid) override;
    int GetInt(BOOL* valid) override;
    HWND GetHwnd() override { return hwnd; }

    // The spinner whose value the field shows and takes (null for none).
    void LinkSpinner(HWND spinnerWindow) { spinner = spinnerWindow; }

    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    static LRESULT CALLBACK FieldProc(HWND field, UINT msg, WPARAM wp, LPARAM lp);
    // Hands the typed text to the spinner, or tells the parent.
    void TakeText();
    void Paint(HDC dc) override;

    HWND field = nullptr;  // the system edit control that takes the typing
    WNDPROC fieldProc = nullptr;
    HWND spinner = nullptr;
    bool taking = false;
};

// The number in a typed text: blanks around it are allowed, anything else is not.
bool ParseNumber(const char* text, double& value);
