/*
 * Supplies what the modifier's rollout does beyond its base class: the constructor passes on the
 * two image-button ids, Command answers clicks on the about button and the banner, and Destroy
 * releases the banner's picture.
 */
#include "modifier/tavrinmod_dlg_proc.h"

#include "core/dialog_images.h"
#include "core/plugin_settings.h"
#include "modifier/mod_about_dialog.h"
#include "modifier/tavrinmod_plugin.h"
#include "resources/tavrinmod_resource.h"

const ButtonBitmaps kButtonBitmaps = {IDB_ABOUT, IDB_ABOUT_MASK, IDB_HELP, IDB_HELP_MASK};

SkeletonPureModDlgProc::SkeletonPureModDlgProc()
    : RolloutDlgProc(IDC_ABOUT_BUTTON, IDC_HELP_BUTTON) {}

void SkeletonPureModDlgProc::Destroy(HWND hWnd) {
    ReleaseTemplatePicture(hWnd, IDC_BANNER);
}

void SkeletonPureModDlgProc::Command(HWND, int id) {
    switch (id) {
        case IDC_ABOUT_BUTTON:
            // The dialog is modal, so Command returns only once it has closed; with no edit
            // interface there is no parent window to ask for, and the click does nothing.
            if (editInterface)
                DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_ABOUT), editInterface->GetMAXHWnd(),
                                ModAboutDlgProc, 0);
            break;
        case IDC_BANNER:
            OpenWebPageSetting(kBannerUrlKey, kBannerUrlDefault);
            break;
        default:
            break;
    }
}
