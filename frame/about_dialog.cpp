/*
 * Runs the frame's About box through a shared handler that closes on any input.
 */
#include "frame/about_dialog.h"

#include "core/about_dialog.h"
#include "resources/tavrin_resource.h"

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
    return AboutDialogMessage(hDlg, msg, IDC_ABOUT_PICTURE, AboutCloses::OnAnyInput);
}
