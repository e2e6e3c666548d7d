#include "frame/about_dialog.h"

#include "core/dialog_images.h"
#include "resources/tavrin_resource.h"

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            CenterWindow(hDlg, GetParent(hDlg));
            return 1;
        case WM_DESTROY:
            ReleaseTemplatePicture(hDlg, IDC_ABOUT_PICTURE);
            return 0;
        case WM_CLOSE:
        case WM_COMMAND:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            EndDialog(hDlg, 1);
            return 1;
        default:
            return 0;
    }
}
