#pragma once

#include "core/host.h"

// The frame's About dialog (template 109): centred on its parent, closed with result 1 by its
// close box, any command (Enter, Escape) or a press of any mouse button inside it. Its picture
// is freed with it.
INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
