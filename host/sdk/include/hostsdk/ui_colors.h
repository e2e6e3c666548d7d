#pragma once

#include "hostsdk/export.h"
#include "hostsdk/point3.h"

// The host's interface colours, by index.
constexpr int COLOR_VIEWPORT_BKG = 0;
constexpr int COLOR_GRID = 1;
constexpr int COLOR_GRID_AXES = 2;
constexpr int COLOR_SELECTION = 3;
// What the host draws a frozen node in.
constexpr int COLOR_FREEZE = 4;
constexpr int COLOR_SNAP = 5;
constexpr int COLOR_GIZMOS = 24;
constexpr int COLOR_SEL_GIZMOS = 25;

// One of the colours above, each component from 0 to 1; black for any other index.
HOSTSDK_API Point3 GetUIColor(int which);
