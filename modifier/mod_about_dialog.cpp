/*
 * Forwards each message of the modifier's About dialog to the shared handler, adding its picture
 * control and close policy.
 */
#include "modifier/mod_about_dialog.h"

#include "core/about_dialog.h"
#include "resources/tavrinmod_resource.h"

INT_PTR CALLBACK ModAboutDlgProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
    return AboutDialogMessage(hDlg, msg, IDC_ABOUT_PICTURE, AboutCloses::OnCloseBoxOnly);
}
