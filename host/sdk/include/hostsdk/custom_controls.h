#pragma once

#include "hostsdk/export.h"
#include "hostsdk/win_types.h"
// commctrl.h takes the Windows types from above.
#include <commctrl.h>

// The host's custom controls: window classes the host registers, named in the plug-ins' dialog
// templates, and the interfaces a plug-in gets for one of those windows. An interface is had
// with Get... (null for a window of another class) and given back with Release...; one kept
// after its window is gone stays safe to call and does nothing.

// Window classes of the custom controls, as dialog templates name them.
#define CUSTBUTTONWINDOWCLASS "CustButton"
#define CUSTEDITWINDOWCLASS "CustEdit"
#define SPINNERWINDOWCLASS "SpinnerControl"

// Kinds of custom button: a push button, or a check button that stays in while checked.
enum CustButType { CBT_PUSH = 0, CBT_CHECK = 1 };

// The colour a checked pick button shows while the host is in pick mode.
constexpr COLORREF GREEN_WASH = RGB(0x80, 0xE0, 0x80);

// A push button that can show an image from an image list, carry a tooltip and, as a pick
// button, stay highlighted while the host is in pick mode. A click sends its parent WM_COMMAND
// with BN_CLICKED; a check button changes its state first.
class ICustButton {
public:
    virtual ~ICustButton() = default;
    virtual void SetText(const char* text) = 0;
    virtual void GetText(char* text, int size) = 0;
    // The image list and the images of the four states: enabled out, enabled in, disabled
    // out, disabled in; w and h are the images' size.
    virtual void SetImage(HIMAGELIST images, int iOutEn, int iInEn, int iOutDis, int iInDis, int w,
                          int h) = 0;
    virtual void SetTooltip(bool onOff, const char* text) = 0;
    // A check button stays in while checked; pick buttons are check buttons in pick mode.
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;
    virtual void SetType(CustButType type) = 0;
    // The colour of the button while it is checked.
    virtual void SetHighlightColor(COLORREF color) = 0;
};

// An edit field of a spinner pair: text, and the number it holds. It takes typed text when
// Enter is pressed in it or it loses the focus: linked to a spinner, the spinner takes the
// number (a text that is no number is replaced by the spinner's value); else the parent gets
// WM_CUSTEDIT_ENTER (wParam the field's id, lParam its window).
class ICustEdit {
public:
    virtual ~ICustEdit() = default;
    virtual void SetText(const char* text) = 0;
    virtual void GetText(char* text, int size) = 0;
    virtual float GetFloat(BOOL* valid = nullptr) = 0;
    virtual int GetInt(BOOL* valid = nullptr) = 0;
    virtual HWND GetHwnd() = 0;
};

// Spinner value types.
constexpr int EDITTYPE_SPIN_INT = 1;
constexpr int EDITTYPE_SPIN_FLOAT = 2;

// A spinner: a value between limits, moved by a step, shown in the edit field it is linked to.
// A click on its upper half moves it up one step, on its lower half down one; dragging with
// the button held moves it one step a pixel; a right click restores its reset value. Like the
// system's up-down control it answers UDM_GETBUDDY with its field.
class ISpinnerControl {
public:
    virtual ~ISpinnerControl() = default;
    virtual float GetFVal() = 0;
    virtual int GetIVal() = 0;
    // Values outside the limits are clamped, never held.
    virtual void SetValue(float v, int notify) = 0;
    virtual void SetValue(int v, int notify) = 0;
    virtual void SetLimits(float low, float high, int limitCurValue = TRUE) = 0;
    virtual void SetLimits(int low, int high, int limitCurValue = TRUE) = 0;
    virtual void SetScale(float step) = 0;
    // The edit field that shows the value; its type is EDITTYPE_SPIN_INT or _FLOAT.
    virtual void LinkToEdit(HWND edit, int type) = 0;
    virtual HWND GetHwnd() = 0;
    // The value a right click on the spinner restores (0 unless set).
    virtual void SetResetValue(float v) = 0;
    virtual void SetResetValue(int v) = 0;
};

constexpr UINT WM_CUSTEDIT_ENTER = WM_USER + 0x0B01;

// Messages a spinner sends its parent: wParam's low word is the spinner's id, lParam the
// spinner's window. The high word of wParam is TRUE while the button is held (for
// CC_SPINNER_CHANGE) and when a drag ended normally (for CC_SPINNER_BUTTONUP).
constexpr UINT CC_SPINNER_CHANGE = WM_USER + 0x0600;
constexpr UINT CC_SPINNER_BUTTONDOWN = WM_USER + 0x0601;
constexpr UINT CC_SPINNER_BUTTONUP = WM_USER + 0x0602;

HOSTSDK_API ICustButton* GetICustButton(HWND hCtrl);
HOSTSDK_API void ReleaseICustButton(ICustButton* button);
HOSTSDK_API ICustEdit* GetICustEdit(HWND hCtrl);
HOSTSDK_API void ReleaseICustEdit(ICustEdit* edit);
HOSTSDK_API ISpinnerControl* GetISpinner(HWND hCtrl);
HOSTSDK_API void ReleaseISpinner(ISpinnerControl* spinner);
