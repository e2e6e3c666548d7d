#include "frame/tavrin_dlg_proc.h"

#include "core/dialog_images.h"
#include "core/plugin_settings.h"
#include "frame/about_dialog.h"
#include "frame/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

const ButtonBitmaps kButtonBitmaps = {IDB_ABOUT, IDB_ABOUT_MASK, IDB_HELP, IDB_HELP_MASK};

// No exception leaves for the window system: a message whose work throws is not handled.
INT_PTR TavrinDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                               LPARAM lParam) {
    try {
        return Handle(t, map, hWnd, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

INT_PTR TavrinDlgProc::Handle(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            InitDialog(hWnd);
            break;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_SAVE:
                    frame->SaveUVW(hWnd);
                    break;
                case IDC_LOAD:
                    frame->LoadUVW(hWnd);
                    break;
                case IDC_ABOUT_BUTTON:
                    DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_ABOUT),
                                    GetCOREInterface()->GetMAXHWnd(), AboutDlgProc, 0);
                    break;
                case IDC_HELP_BUTTON:
                    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return 0;
}

void TavrinDlgProc::InitDialog(HWND hWnd) {
    SetDlgItemTextA(hWnd, IDC_TITLE, "T a v r i n");
    // An empty pick button reads "Pick Object" here, "Pick Mesh Node" once unpicked while open
    // (the accessor), and nothing when that string is missing: three labels users know.
    SetDlgItemTextA(hWnd, IDC_PICK_MESH,
                    frame->UVWMeshNode() ? frame->UVWMeshNode()->GetName() : "Pick Object");
    SetAboutAndHelpImages(hWnd, IDC_ABOUT_BUTTON, IDC_HELP_BUTTON);
}

void TavrinDlgProc::SetThing(ReferenceTarget* m) {
    frame = static_cast<TavrinObject*>(m);
}
