/*
 * Answers an About dialog's messages one at a time, keeping no state between calls.
 */
#include "core/about_dialog.h"

#include "core/dialog_images.h"

INT_PTR AboutDialogMessage(HWND hDlg, UINT msg, int pictureId, AboutCloses closes) {
    switch (msg) {
        case WM_INITDIALOG:
            CenterWindow(hDlg, GetParent(hDlg));
            return 1;
        case WM_DESTROY:
            // Both EndDialog calls below destroy the dialog, so either way of closing it frees the
            // picture here.
            ReleaseTemplatePicture(hDlg, pictureId);
            return 0;
        case WM_CLOSE:
            EndDialog(hDlg, 1);
            return 1;
        case WM_COMMAND:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (closes != AboutCloses::OnAnyInput) return 0;
            EndDialog(hDlg, 1);
            return 1;
        default:
            return 0;
    }
}
