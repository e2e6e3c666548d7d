#include "frame/tavrin_dlg_proc.h"

#include "core/tavrin_object.h"
#include "resources/tavrin_resource.h"

INT_PTR TavrinDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
            case IDC_SAVE:
                frame->SaveUVW(hWnd);
                break;
            case IDC_LOAD:
                frame->LoadUVW(hWnd);
                break;
            default:
                break;
        }
    }
    return 0;
}

void TavrinDlgProc::SetThing(ReferenceTarget* m) {
    frame = static_cast<TavrinObject*>(m);
}
