#include "frame/tavrin_dlg_proc.h"

#include "core/dialog_images.h"
#include "core/plugin_settings.h"
#include "frame/about_dialog.h"
#include "frame/tavrin_object.h"
#include "frame/tavrin_plugin.h"
#include "resources/tavrin_resource.h"

const ButtonBitmaps kButtonBitmaps = {IDB_ABOUT, IDB_ABOUT_MASK, IDB_HELP, IDB_HELP_MASK};

TavrinDlgProc::TavrinDlgProc(TavrinObject* frame)
    : RolloutDlgProc(IDC_ABOUT_BUTTON, IDC_HELP_BUTTON), frame(frame) {}

void TavrinDlgProc::Command(HWND hWnd, int id) {
    switch (id) {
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
        default:
            break;
    }
}

void TavrinDlgProc::InitDialog(HWND hWnd) {
    SetDlgItemTextA(hWnd, IDC_TITLE, "T a v r i n");
    // An empty pick button reads "Pick Object" here, "Pick Mesh Node" once unpicked while open
    // (the accessor), and nothing when that string is missing: three labels users know.
    SetDlgItemTextA(hWnd, IDC_PICK_MESH,
                    frame->UVWMeshNode() ? frame->UVWMeshNode()->GetName() : "Pick Object");
}

void TavrinDlgProc::SetThing(ReferenceTarget* m) {
    frame = static_cast<TavrinObject*>(m);
}
