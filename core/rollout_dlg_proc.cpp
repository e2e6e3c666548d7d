/*
 * Passes a rollout's messages to the plug-in's InitDialog, Destroy and Command, handling the
 * button images and the Help button itself.
 */
#include "core/rollout_dlg_proc.h"

#include "core/dialog_images.h"
#include "core/plugin_settings.h"

// No exception leaves for the window system: a message whose work throws is not handled.
INT_PTR RolloutDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam,
                                LPARAM) {
    try {
        switch (msg) {
            case WM_INITDIALOG:
                // If this throws, the images are skipped too.
                InitDialog(hWnd);
                SetAboutAndHelpImages(hWnd, aboutButton, helpButton);
                break;
            case WM_DESTROY:
                Destroy(hWnd);
                break;
            case WM_COMMAND:
                // The notification code in the high word is not checked, so Command gets every
                // kind.
                if (LOWORD(wParam) == helpButton)
                    OpenWebPageSetting(kHelpUrlKey, kHelpUrlDefault);
                else
                    Command(hWnd, LOWORD(wParam));
                break;
            default:
                break;
        }
    } catch (...) {
    }
    return 0;
}
