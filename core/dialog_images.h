#pragma once

#include "core/host.h"

// Images in the plug-ins' dialogs: the image buttons of the rollouts, whose image lists each
// plug-in makes once per process (its LoadButtonImages) and never destroys, and the pictures
// that dialog templates name.

// The bitmaps of the About and Help buttons, from the plug-in's resources: each plug-in
// defines its own.
struct ButtonBitmaps {
    int about, aboutMask, help, helpMask;
};
extern const ButtonBitmaps kButtonBitmaps;

// Makes the About and Help button images the first time they are needed.
void LoadButtonImages();

// Shows the About and Help images, with their tooltips, on a rollout's two image buttons.
void SetAboutAndHelpImages(HWND dialog, int aboutId, int helpId);

// Frees the bitmap a template's picture control loaded for itself, when the dialog is being
// destroyed. Taken back from the control it is the caller's to free on every platform (left
// in it, wine's static control never frees it).
inline void ReleaseTemplatePicture(HWND dialog, int id) {
    HGDIOBJ picture =
        reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (picture) DeleteObject(picture);
}
