/*
 * Checks where CenterWindow puts a window: on the middle of its parent, on the middle of the work
 * area when there is none, and inside the work area when the parent hangs off it. The windows are
 * plain static controls that are never shown, as their rectangles can be read all the same.
 */
#include <gtest/gtest.h>

#include "hostsdk/core_interface.h"
#include "hostsdk/utilities.h"

namespace {

// Whole-number halves can lose half a pixel, so the tests compare centres with a tolerance of 1.
POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// For a popup the owner is no parent in the sense of coordinates: its position stays in screen
// coordinates.
HWND Popup(HWND owner, int w, int h) {
    return CreateWindowExA(0, "STATIC", "popup", WS_POPUP | WS_CAPTION, 0, 0, w, h, owner, nullptr,
                           nullptr, nullptr);
}

TEST(CenterWindow, TheMainWindowHasASizeAndAPlaceOfItsOwn) {
    HWND main = GetCOREInterface()->GetMAXHWnd();
    RECT r, work;
    GetWindowRect(main, &r);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GT(r.right - r.left, 200);
    EXPECT_GT(r.bottom - r.top, 200);
    const POINT c = Centre(r), w = Centre(work);
    EXPECT_TRUE(c.x != w.x || c.y != w.y) << "centred on it is not centred on the screen";
}

TEST(CenterWindow, ADialogLandsOnTheMiddleOfItsParent) {
    HWND main = GetCOREInterface()->GetMAXHWnd();
    HWND popup = Popup(main, 220, 100);
    CenterWindow(popup, main);
    RECT p, m;
    GetWindowRect(popup, &p);
    GetWindowRect(main, &m);
    EXPECT_NEAR(Centre(p).x, Centre(m).x, 1);
    EXPECT_NEAR(Centre(p).y, Centre(m).y, 1);
    EXPECT_EQ(p.right - p.left, 220) << "centring keeps the size";
    DestroyWindow(popup);
}

TEST(CenterWindow, WithoutAParentTheWorkAreaIsTheMiddle) {
    HWND popup = Popup(nullptr, 100, 60);
    CenterWindow(popup, nullptr);
    RECT p, work;
    GetWindowRect(popup, &p);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(Centre(p).x, Centre(work).x, 1);
    EXPECT_NEAR(Centre(p).y, Centre(work).y, 1);
    DestroyWindow(popup);
}

TEST(CenterWindow, AWindowCentredOnAParentPartlyOffTheScreenStaysOnIt) {
    HWND parent = Popup(nullptr, 400, 300);
    // The parent now spans -350 to 50 across and -250 to 50 down, with its middle at (-150, -100).
    // Centred there, the 200 x 100 popup would start at (-250, -150), so it has to be pushed back
    // to the corner of the work area.
    SetWindowPos(parent, nullptr, -350, -250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HWND popup = Popup(parent, 200, 100);
    CenterWindow(popup, parent);
    RECT p, work;
    GetWindowRect(popup, &p);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(p.left, work.left);
    EXPECT_EQ(p.top, work.top);
    DestroyWindow(popup);
    DestroyWindow(parent);
}

TEST(CenterWindow, AChildIsPlacedInItsParentsClientCoordinates) {
    HWND parent = Popup(nullptr, 400, 300);
    // Moved off the screen's origin, so that screen and client coordinates differ and a mix-up of
    // the two would misplace the child.
    SetWindowPos(parent, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HWND child = CreateWindowExA(0, "STATIC", "child", WS_CHILD, 0, 0, 100, 50, parent, nullptr,
                                 nullptr, nullptr);
    CenterWindow(child, parent);
    RECT c, p;
    GetWindowRect(child, &c);
    GetWindowRect(parent, &p);
    EXPECT_NEAR(Centre(c).x, Centre(p).x, 1);
    EXPECT_NEAR(Centre(c).y, Centre(p).y, 1);
    // Destroying the parent destroys the child with it.
    DestroyWindow(parent);
}

}  // namespace
