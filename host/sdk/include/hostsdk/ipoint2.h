#pragma once

// A point in screen pixels.
struct IPoint2 {
    int x = 0, y = 0;
    IPoint2() = default;
    IPoint2(int x_, int y_) : x(x_), y(y_) {}
};
