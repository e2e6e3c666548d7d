#pragma once

#include "control_object.h"
#include "hostsdk/custom_controls.h"

// The CustButton window class: a push or check button showing text or an image, with a
// tooltip of its own.
class CustButtonControl : public ICustButton, public ControlObject {
public:
    static constexpr const char* kClassName = CUSTBUTTONWINDOWCLASS;
    explicit CustButtonControl(HWND window) : ControlObject(window) {}

    // from ICustButton
    void SetText(const char* text) override;
    void GetText(char* text, int size) override;
    void SetImage(HIMAGELIST list, int iOutEn, int iInEn, int iOutDis, int iInDis, int w,
                  int h) override;
    void SetTooltip(bool onOff, const char* text) override;
    void SetCheck(BOOL on) override;
    BOOL IsChecked() override { return checked; }
    void Enable(BOOL onOff) override;
    BOOL IsEnabled() override;
    HWND GetHwnd() override { return hwnd; }
    void SetType(CustButType t) override { type = t; }
    void SetHighlightColor(COLORREF color) override;

    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint(HDC dc) override;
    void Click();
    void Redraw();

    CustButType type = CBT_PUSH;
    bool checked = false;
    bool tracking = false;  // the left button went down on it and is still held
    bool pressed = false;   // tracking with the mouse over it
    COLORREF highlight = GREEN_WASH;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    int imageIndex[4] = {};  // enabled out, enabled in, disabled out, disabled in
    int imageW = 0, imageH = 0;
    HWND tooltip = nullptr;
};
