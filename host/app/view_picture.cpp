/*
 * Repacks a window's pixels as RGB bytes, encodes them as PNG in memory, and only then opens the
 * output file.
 */
#include "host/app/view_picture.h"

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "host/app/output_file.h"

namespace {

// Appends rather than assigns, so the encoder may deliver its data in several pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool SaveViewPicture(const BitmapGraphicsWindow& gw, const std::string& path, std::string& error) {
    const int w = gw.Width(), h = gw.Height();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    // The top byte of a pixel is dropped: 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
    for (int i = 0; i < w * h; ++i) {
        const DWORD p = gw.Pixels()[i];
        rgb[3 * i] = static_cast<unsigned char>(p >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p);
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, w, h, 3, rgb.data(), w * 3)) {
        error = path + ": the picture could not be encoded";
        return false;
    }
    OutputFile file(path);
    // Each step runs only if the one before succeeded, so a failed write is not committed.
    return file.Open(error) && file.Write(png.data(), png.size(), error) && file.Commit(error);
}
