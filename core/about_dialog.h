#pragma once

#include "core/host.h"

// The About dialogs of the plug-ins: each plug-in's procedure hands its messages here.

// What closes an About dialog besides its close box.
enum class AboutCloses {
    OnAnyInput,     // also any command (Enter, Escape) and a press of any mouse button inside it
    OnCloseBoxOnly  // clicks, Enter and Escape leave it open
};

// One message of an About dialog: centred on its parent when it opens, closed with result 1 as
// `closes` says, and its template's picture (control pictureId) freed with it.
INT_PTR AboutDialogMessage(HWND hDlg, UINT msg, int pictureId, AboutCloses closes);
