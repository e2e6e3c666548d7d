#pragma once

#include "core/host.h"

// The image buttons of the plug-ins' rollouts. Each plug-in keeps its own image lists, made
// once per process by its LoadButtonImages and never destroyed.

// A list of 16 x 16 images with 8-bit colour and a mask, holding one image made from the
// plug-in's image and mask bitmaps.
HIMAGELIST MakeButtonImageList(int imageId, int maskId);

// Shows image 0 of a list on the custom button of a dialog, in all four states, with a tooltip.
void SetButtonImage(HWND dialog, int id, HIMAGELIST images, const char* tooltip);
