#include "frame/tavrin_create_callback.h"

#include <cmath>

int TavrinCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) {
    if (msg == MOUSE_FREEMOVE) vpt->SnapPreview(m, m, nullptr, 0);
    if (msg == MOUSE_POINT || msg == MOUSE_MOVE) {
        switch (point) {
            case 0: {
                firstPoint = vpt->SnapPoint(m, m, nullptr, 0);
                // Kept as frames were always made: the press alone puts the node 0.005 off the
                // snapped point in x and y.
                const Point3 p1 = firstPoint + Point3(0.01f, 0.01f, 0.01f);
                Point3 centre = (firstPoint + p1) * 0.5f;
                // The press leaves the node on the plane.
                centre.z = firstPoint.z;
                mat.SetTrans(centre);
                return CREATE_CONTINUE;
            }
            case 1: {
                mat.IdentityMatrix();
                Point3 p1 = vpt->SnapPoint(m, m, nullptr, 0);
                // Kept as frames were always made: a dragged node sits 0.005 above the plane.
                p1.z = firstPoint.z + 0.01f;
                const float width = std::fabs(p1.x - firstPoint.x);
                const float length = std::fabs(p1.y - firstPoint.y);
                mat.SetTrans((firstPoint + p1) * 0.5f);
                // Creation sizes are the frame's sizes for all time, whatever the current time.
                frame->SetLength(0, length);
                frame->SetWidth(0, width);
                frame->SetHeight(0, 0.0f);
                return msg == MOUSE_POINT ? CREATE_STOP : CREATE_CONTINUE;
            }
            default:
                return CREATE_CONTINUE;
        }
    }
    if (msg == MOUSE_ABORT) return CREATE_ABORT;
    return CREATE_CONTINUE;
}
