#include "core/dialog_images.h"

#include "core/plugin_module.h"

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
