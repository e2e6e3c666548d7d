/*
 * Renders a window into a 32-bit pixel buffer and writes it as a PNG without copying from the
 * screen, so a covered window can still be pictured. TakeWindowPicture sizes a bitmap to the whole
 * window, PaintFrame draws the edge and caption of a window that is not a child, and PaintTree
 * then prints the client area and descends through the children. The painting works in picture
 * coordinates, whose origin is the window's top-left corner. SavePng reorders the pixels, encodes
 * them in memory and hands the bytes to OutputFile.
 */
#include "host/automation/window_picture.h"

#include <algorithm>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "host/app/output_file.h"

namespace automation {
namespace {

POINT ClientOrigin(HWND w) {
    POINT p = {0, 0};
    ClientToScreen(w, &p);
    return p;
}

// The frame of a top-level window: its edge, its caption bar with the text and the close box.
// Drawn here with plain GDI: the system's caption drawing depends on activation and on the
// symbol font, which a headless prefix may not have.
void PaintFrame(HWND w, HDC dc, int width, int height, POINT client) {
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    RECT all = {0, 0, width, height};
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a plain non-zero test would
    // give a caption to a window that has only a border.
    if ((style & WS_CAPTION) != WS_CAPTION) return;
    const int edge = GetSystemMetrics(SM_CXDLGFRAME);
    RECT caption = {edge, edge, width - edge, client.y - 1};
    // With an edge of 3 and a client area starting at 3, the bottom would be 2, above the top; the
    // system's caption height is used instead.
    if (caption.bottom <= caption.top)
        caption.bottom = caption.top + GetSystemMetrics(SM_CYCAPTION);
    FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));

    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    HGDIOBJ oldFont = SelectObject(dc, font);
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT words = {caption.left + 4, caption.top, caption.right - 4, caption.bottom};
    DrawTextA(dc, text, -1, &words, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    DeleteObject(font);

    if (style & WS_SYSMENU) {
        // A bar from 3 to 22 gives a box of 15, from 5 to 20, and a cross inset by 15 / 4 + 1 = 4.
        const int size = caption.bottom - caption.top - 4;
        RECT close = {caption.right - size - 2, caption.top + 2, caption.right - 2,
                      caption.top + 2 + size};
        FillRect(dc, &close, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &close, EDGE_RAISED, BF_RECT);
        HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int inset = size / 4 + 1;
        MoveToEx(dc, close.left + inset, close.top + inset, nullptr);
        LineTo(dc, close.right - inset, close.bottom - inset);
        MoveToEx(dc, close.right - inset, close.top + inset, nullptr);
        LineTo(dc, close.left + inset, close.bottom - inset);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

// Prints the client area of w over what the picture holds at `at`, then its visible children,
// the lowest in z order first, each clipped to `visible`. Each window prints into a DIB of its
// own holding the picture's pixels beneath it: the controls clip to their own client rectangle
// in device coordinates, and a control that draws no background (a group box) must show what
// lies beneath.
void PaintTree(HWND w, HDC picture, POINT at, RECT visible) {
    RECT client;
    GetClientRect(w, &client);
    RECT place = {at.x, at.y, at.x + client.right, at.y + client.bottom};
    RECT shown;
    // A window with nothing visible is skipped with its whole subtree, since children are clipped
    // to the same rectangle.
    if (!IntersectRect(&shown, &place, &visible)) return;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = std::max<LONG>(1, client.right);
    info.bmiHeader.biHeight = -std::max<LONG>(1, client.bottom);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC own = CreateCompatibleDC(picture);
    HBITMAP dib = CreateDIBSection(own, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(own, dib);
    BitBlt(own, 0, 0, client.right, client.bottom, picture, at.x, at.y, SRCCOPY);
    PrintWindow(w, own, PW_CLIENTONLY);
    // Only the visible part is copied back. A window placed at x = -10 and shown from 0 is read
    // from its column 10.
    BitBlt(picture, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, own,
           shown.left - at.x, shown.top - at.y, SRCCOPY);
    SelectObject(own, old);
    DeleteObject(dib);
    DeleteDC(own);

    std::vector<HWND> children;
    // GetWindow walks from the topmost sibling down, so the list is gathered first and then
    // painted in reverse, leaving the topmost on top.
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    const POINT origin = ClientOrigin(w);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        HWND c = *it;
        // The child's own style bit is tested because IsWindowVisible would also be false whenever
        // a parent is hidden.
        if (!(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
        RECT frame;
        GetWindowRect(c, &frame);
        // Screen to picture coordinates: with the parent's client area at 103 on screen and 3 in
        // the picture, a child at 113 lands at 13.
        OffsetRect(&frame, at.x - origin.x, at.y - origin.y);
        const LONG ex = GetWindowLongA(c, GWL_EXSTYLE);
        const bool sunken = ex & WS_EX_CLIENTEDGE,
                   bordered = GetWindowLongA(c, GWL_STYLE) & WS_BORDER;
        // PW_CLIENTONLY leaves a child's border out, so it is drawn here.
        if (sunken || bordered) {
            const int saved = SaveDC(picture);
            IntersectClipRect(picture, shown.left, shown.top, shown.right, shown.bottom);
            if (sunken)
                DrawEdge(picture, &frame, EDGE_SUNKEN, BF_RECT);
            else
                FrameRect(picture, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // Undoes the clipping, which would otherwise still apply to the siblings painted next.
            RestoreDC(picture, saved);
        }
        const POINT inner = ClientOrigin(c);
        // Passing the clipped rectangle on keeps a grandchild inside the client areas of all its
        // ancestors.
        PaintTree(c, picture, POINT{at.x + inner.x - origin.x, at.y + inner.y - origin.y}, shown);
    }
}

}  // namespace

bool TakeWindowPicture(HWND window, WindowPicture& picture) {
    RECT r;
    if (!window || !GetWindowRect(window, &r)) return false;
    const int width = std::max<LONG>(1, r.right - r.left),
              height = std::max<LONG>(1, r.bottom - r.top);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the rows top down, so the first pixel is the top left one; at 32
    // bits a row has no padding, and the bitmap can be copied as one block.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, dib);
    const POINT client = ClientOrigin(window);
    const POINT at = {client.x - r.left, client.y - r.top};
    RECT all = {0, 0, width, height};
    // Gives a colour to the parts that nothing below paints.
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) PaintFrame(window, dc, width, height, at);
    PaintTree(window, dc, at, all);
    // GDI may batch its drawing; it must be finished before the bitmap's memory is read directly.
    GdiFlush();
    picture.width = width;
    picture.height = height;
    // Copied, because the memory goes away with the bitmap.
    picture.pixels.assign(static_cast<const uint32_t*>(bits),
                          static_cast<const uint32_t*>(bits) + size_t(width) * height);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return true;
}

bool SavePng(const WindowPicture& picture, const std::string& path, std::string& error) {
    std::vector<unsigned char> rgba(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t p = picture.pixels[i];
        // A pixel is 0x00RRGGBB: 0x00336699 becomes the bytes 33 66 99 FF. Alpha is forced to
        // opaque because GDI drawing does not maintain it.
        rgba[4 * i] = (p >> 16) & 0xFF;
        rgba[4 * i + 1] = (p >> 8) & 0xFF;
        rgba[4 * i + 2] = p & 0xFF;
        rgba[4 * i + 3] = 0xFF;
    }
    std::vector<unsigned char> png;
    auto collect = [](void* into, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        // Appends, so the encoder may deliver its output in one piece or several.
        static_cast<std::vector<unsigned char>*>(into)->insert(
            static_cast<std::vector<unsigned char>*>(into)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(collect, &png, picture.width, picture.height, 4, rgba.data(),
                                picture.width * 4)) {
        error = path + ": the picture cannot be encoded as PNG";
        return false;
    }
    // Under a name of its own beside the target, then moved into place, as every output is.
    OutputFile file(path);
    // Each step runs only if the one before succeeded, so a failed write is never committed.
    return file.Open(error) && file.Write(png.data(), png.size(), error) && file.Commit(error);
}

bool SaveWindowPng(HWND window, const std::string& path, std::string& error) {
    WindowPicture picture;
    if (!TakeWindowPicture(window, picture)) {
        error = path + ": there is no window to take a picture of";
        return false;
    }
    return SavePng(picture, path, error);
}

}  // namespace automation
