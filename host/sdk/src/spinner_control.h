#pragma once

#include "control_object.h"
#include "hostsdk/custom_controls.h"

// The SpinnerControl window class: up and down arrows that move a value between limits by a
// step, shown in a linked CustEdit.
class SpinnerControlObject : public ISpinnerControl, public ControlObject {
public:
    static constexpr const char* kClassName = SPINNERWINDOWCLASS;
    explicit SpinnerControlObject(HWND window) : ControlObject(window) {}

    // from ISpinnerControl
    float GetFVal() override { return static_cast<float>(value); }
    int GetIVal() override;
    void SetValue(float v, int notify) override { Set(v, notify != 0); }
    void SetValue(int v, int notify) override { Set(v, notify != 0); }
    void SetLimits(float lo, float hi, int limitCurValue) override;
    void SetLimits(int lo, int hi, int limitCurValue) override;
    void SetScale(float step) override { scale = step; }
    void LinkToEdit(HWND edit, int type) override;
    HWND GetHwnd() override { return hwnd; }
    void SetResetValue(float v) override { resetValue = v; }
    void SetResetValue(int v) override { resetValue = v; }

    // Text typed into the linked field: a number becomes the value (clamped), anything else
    // is replaced by the value shown again.
    void TakeTypedText(const char* text);
    // The linked field is going.
    void ForgetEdit() { edit = nullptr; }

    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Set(double v, bool notify);
    void Limit(double lo, double hi, bool limitValue);
    void Show();
    void Notify(UINT msg, bool flag);
    void Paint(HDC dc) override;

    // Doubles hold every int value and every float value exactly.
    double value = 0.0;
    double low = -3.0e38, high = 3.0e38;
    double scale = 0.1;
    double resetValue = 0.0;
    bool integer = false;
    HWND edit = nullptr;
    bool tracking = false;
    int direction = 0;  // the arrow held: 1 up, -1 down
    int lastY = 0;
};
