#include "modifier/tavrinmod_dlg_proc.h"

#include "core/dialog_images.h"
#include "core/plugin_settings.h"
#include "modifier/mod_about_dialog.h"
#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

const ButtonBitmaps kButtonBitmaps = {IDB_ABOUT, IDB_ABOUT_MASK, IDB_HELP, IDB_HELP_MASK};

// No exception leaves for the window system: a message whose work throws is not handled.
INT_PTR SkeletonPureModDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg,
                                        WPARAM wParam, LPARAM lParam) {
    try {
        return Handle(t, map, hWnd, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

INT_PTR SkeletonPureModDlgProc::Handle(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam,
                                       LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetAboutAndHelpImages(hWnd, IDC_ABOUT_BUTTON, IDC_HELP_BUTTON);
            break;
        case WM_DESTROY:
            ReleaseTemplatePicture(hWnd, IDC_BANNER);
            break;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_ABOUT_BUTTON:
                    if (editInterface)
                        DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_ABOUT),
                                        editInterface->GetMAXHWnd(), ModAboutDlgProc, 0);
                    break;
                case IDC_HELP_BUTTON:
                    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);
                    break;
                case IDC_BANNER:
                    OpenWebPageSetting(kBannerUrlKey, kBannerUrlDefault);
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
