#include "modifier/mod_about_dialog.h"

#include "core/dialog_images.h"
#include "resources/tavrinmod_resource.h"

INT_PTR CALLBACK ModAboutDlgProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            CenterWindow(hDlg, GetParent(hDlg));
            return 1;
        case WM_DESTROY:
            ReleaseTemplatePicture(hDlg, IDC_ABOUT_PICTURE);
            return 0;
        case WM_CLOSE:
            EndDialog(hDlg, 1);
            return 1;
        default:
            return 0;
    }
}
