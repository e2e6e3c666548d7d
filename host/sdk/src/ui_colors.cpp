/*
 * Maps a colour constant to fixed red, green and blue parts, each from 0 to 1, held in a Point3.
 */
#include "hostsdk/ui_colors.h"

Point3 GetUIColor(int which) {
    switch (which) {
        case COLOR_VIEWPORT_BKG:
            return Point3(0.42f, 0.42f, 0.44f);
        case COLOR_GRID:
            return Point3(0.50f, 0.50f, 0.52f);
        case COLOR_GRID_AXES:
            return Point3(0.22f, 0.22f, 0.24f);
        case COLOR_SELECTION:
            return Point3(1.0f, 1.0f, 1.0f);
        case COLOR_FREEZE:
            return Point3(0.62f, 0.64f, 0.72f);
        case COLOR_SNAP:
            return Point3(0.1f, 0.9f, 0.9f);
        case COLOR_GIZMOS:
            return Point3(0.95f, 0.55f, 0.1f);
        case COLOR_SEL_GIZMOS:
            return Point3(1.0f, 1.0f, 0.35f);
        // Any other constant gives black, so a caller gets no sign that it was unknown.
        default:
            return Point3(0.0f, 0.0f, 0.0f);
    }
}
