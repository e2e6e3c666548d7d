#pragma once

#include "core/host.h"

// The modifier's About dialog (template 163): centred on its parent; only its close box closes
// it, with result 1. Clicks, Enter and Escape leave it open. Its picture is freed with it.
INT_PTR CALLBACK ModAboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
