#pragma once

#include "core/host.h"

// Images in the plug-ins' dialogs: the image buttons of the rollouts, whose image lists each
// plug-in makes once per process (its LoadButtonImages) and never destroys, and the pictures
// that dialog templates name.

// A list of 16 x 16 images with 8-bit colour and a mask, holding one image made from the
// plug-in's image and mask bitmaps.
HIMAGELIST MakeButtonImageList(int imageId, int maskId);

// Shows image 0 of a list on the custom button of a dialog, in all four states, with a tooltip.
void SetButtonImage(HWND dialog, int id, HIMAGELIST images, const char* tooltip);

// Frees the bitmap a template's picture control loaded for itself, when the dialog is being
// destroyed. Taken back from the control it is the caller's to free on every platform (left
// in it, wine's static control never frees it).
inline void ReleaseTemplatePicture(HWND dialog, int id) {
    HGDIOBJ picture =
        reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (picture) DeleteObject(picture);
}
