#pragma once

#include <vector>

#include "hostsdk/gfx.h"
#include "hostsdk/view_camera.h"

// The host's graphics window: it draws through a view's camera into a 32-bit device-independent
// bitmap with a depth buffer, and in pick mode tests what it is given against its hit region.
// Lines are drawn over the shaded surfaces, without a depth test, in the order they come.
class HOSTSDK_API BitmapGraphicsWindow : public GraphicsWindow {
public:
    BitmapGraphicsWindow(int width, int height);
    ~BitmapGraphicsWindow() override;
    BitmapGraphicsWindow(const BitmapGraphicsWindow&) = delete;
    BitmapGraphicsWindow& operator=(const BitmapGraphicsWindow&) = delete;

    void SetCamera(const ViewCamera& c);
    const ViewCamera& Camera() const { return camera; }

    // from GraphicsWindow
    void setTransform(const Matrix3& m) override;
    void setColor(ColorType t, float r, float g, float b) override;
    void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es) override;
    DWORD getRndLimits() override { return limits; }
    void setRndLimits(DWORD l) override { limits = l; }
    void setHitRegion(HitRegion* rgn) override;
    void clearHitCode() override;
    BOOL checkHitCode() override;
    DWORD getHitDistance() override;

    // The host's own drawing. Clear fills the bitmap with a colour and empties the depth buffer.
    void Clear(const Point3& rgb);
    // A triangle of points in the transform's coordinates, shaded with the host's checker
    // texture at the map coordinates uvw of its corners and lit from the camera. Depth-tested.
    void CheckerTriangle(const Point3 xyz[3], const Point3 uvw[3]);
    // A line in screen pixels, in the line colour.
    void ScreenLine(float x0, float y0, float x1, float y1);
    // Whether a point of the transform's coordinates shows on the screen, and where.
    bool ToScreen(const Point3& p, Point3& screen) const;

    int Width() const { return width; }
    int Height() const { return height; }
    // The bitmap's pixels, top row first, each 0x00RRGGBB.
    const DWORD* Pixels() const { return bits; }
    DWORD Pixel(int x, int y) const { return bits[y * width + x]; }
    // Null when Windows gave no bitmap of this size: the pixels are then kept in memory.
    HBITMAP Bitmap() const { return dib; }

private:
    void Segment(const Point3& a, const Point3& b, DWORD colour);
    void TestSegment(const Point3& a, const Point3& b);
    void FillTriangle(const Point3 s[3], const Point3 uvw[3], const float invDepth[3], float light);

    int width, height;
    HBITMAP dib = nullptr;
    DWORD* bits = nullptr;
    std::vector<DWORD> memoryPixels;
    std::vector<float> depth;
    ViewCamera camera;
    Matrix3 transform;
    Matrix3 toCamera;  // transform, then the camera's view
    DWORD lineColour = 0x00FFFFFF;
    DWORD limits = GW_WIREFRAME | GW_ILLUM;

    HitRegion region;
    bool hit = false;
    bool anyTested = false;
    bool anyOutside = false;
    float nearest = 0;
};
