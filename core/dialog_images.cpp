#include "core/dialog_images.h"

#include "core/plugin_module.h"

namespace {

// Made once per process, kept as long as the plug-in.
HIMAGELIST hAboutImage = nullptr;
HIMAGELIST hHelpImage = nullptr;

// A list of 16 x 16 images with 8-bit colour and a mask, holding one image made from the
// plug-in's image and mask bitmaps.
HIMAGELIST MakeButtonImageList(int imageId, int maskId) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 3, 0);
    HBITMAP image = LoadBitmapA(hInstance, MAKEINTRESOURCEA(imageId));
    HBITMAP mask = LoadBitmapA(hInstance, MAKEINTRESOURCEA(maskId));
    ImageList_Add(list, image, mask);
    DeleteObject(image);
    DeleteObject(mask);
    return list;
}

void SetButtonImage(HWND dialog, int id, HIMAGELIST images, const char* tooltip) {
    ICustButton* button = GetICustButton(GetDlgItem(dialog, id));
    if (!button) return;
    button->SetImage(images, 0, 0, 0, 0, 16, 16);
    button->SetTooltip(true, tooltip);
    ReleaseICustButton(button);
}

}  // namespace

void LoadButtonImages() {
    if (!hAboutImage)
        hAboutImage = MakeButtonImageList(kButtonBitmaps.about, kButtonBitmaps.aboutMask);
    if (!hHelpImage) hHelpImage = MakeButtonImageList(kButtonBitmaps.help, kButtonBitmaps.helpMask);
}

void SetAboutAndHelpImages(HWND dialog, int aboutId, int helpId) {
    LoadButtonImages();
    SetButtonImage(dialog, aboutId, hAboutImage, "About Tavrin");
    SetButtonImage(dialog, helpId, hHelpImage, "Tavrin Help");
}
