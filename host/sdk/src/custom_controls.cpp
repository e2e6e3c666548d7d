/*
 * Registers the control window classes and hands out counted interfaces to the controls behind
 * window handles. Get takes a hold on the control it finds and Release drops it, so each non-null
 * result needs exactly one matching release.
 */
#include "hostsdk/custom_controls.h"

#include <commctrl.h>

#include "custom_button.h"
#include "custom_controls_registry.h"
#include "custom_edit.h"
#include "spinner_control.h"

namespace {

template <class Control, class Interface>
Interface* Get(HWND hwnd) {
    Control* control = ControlOf<Control>(hwnd);
    if (control) control->Hold();
    return control;
}

template <class Control, class Interface>
void Release(Interface* i) {
    // static_cast checks nothing at run time: Control must be the class that Get used for this
    // interface.
    if (i) static_cast<Control*>(i)->Drop();
}

}  // namespace

void RegisterCustomControls(HINSTANCE module) {
    // Tooltips are common controls.
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&common);
    // A class background may be a system colour index plus one instead of a brush; the one keeps
    // index 0 distinct from null.
    HBRUSH face = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterControlClass<CustButtonControl>(module, face);
    RegisterControlClass<CustEditControl>(module, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    RegisterControlClass<SpinnerControlObject>(module, face);
}

ICustButton* GetICustButton(HWND hCtrl) {
    return Get<CustButtonControl, ICustButton>(hCtrl);
}
void ReleaseICustButton(ICustButton* button) {
    Release<CustButtonControl>(button);
}
ICustEdit* GetICustEdit(HWND hCtrl) {
    return Get<CustEditControl, ICustEdit>(hCtrl);
}
void ReleaseICustEdit(ICustEdit* edit) {
    Release<CustEditControl>(edit);
}
ISpinnerControl* GetISpinner(HWND hCtrl) {
    return Get<SpinnerControlObject, ISpinnerControl>(hCtrl);
}
void ReleaseISpinner(ISpinnerControl* spinner) {
    Release<SpinnerControlObject>(spinner);
}
