#pragma once

#include <string>

#include "hostsdk/bitmap_graphics_window.h"

// Writes what a view's graphics window holds as an RGB PNG file, through an OutputFile: a failed
// write leaves any old file as it was. False with the reason, naming the file.
bool SaveViewPicture(const BitmapGraphicsWindow& gw, const std::string& path, std::string& error);
