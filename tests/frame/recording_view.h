/*
 * Stands in for a viewport so that a test can see what drawing and hit-testing code asks of it.
 * Code under test gets a RecordingView, takes its graphics window through getGW and draws; each
 * logged call becomes a GWCall appended to one list, in call order. Tests then read that list
 * directly, filter it with Only, or turn entries into text with Describe. What the window answers,
 * its render limits and its hit result, comes from public fields a test can set beforehand.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"

// One call a graphics window received.
struct GWCall {
    enum Kind { Transform, Colour, Polyline, Limits, Region, ClearHit, CheckHit } kind;
    Matrix3 tm;                  // Transform
    Point3 colour;               // Colour
    std::vector<Point3> points;  // Polyline
    int closed = 0;
    bool rgb = false, es = false;
    DWORD limits = 0;  // Limits
    HitRegion region;  // Region

    // Only the fields that belong to the kind are printed. The stream is local, so the switch to
    // hex for the limits does not reach another call's text.
    std::string Describe() const {
        std::ostringstream s;
        switch (kind) {
            case Transform:
                s << "setTransform trans " << tm.GetTrans().x << " " << tm.GetTrans().y << " "
                  << tm.GetTrans().z;
                break;
            case Colour:
                s << "setColor " << colour.x << " " << colour.y << " " << colour.z;
                break;
            case Polyline:
                s << "polyline closed " << closed << (rgb ? " rgb" : "") << (es ? " es" : "");
                for (const Point3& p : points) s << " (" << p.x << " " << p.y << " " << p.z << ")";
                break;
            case Limits:
                s << "setRndLimits 0x" << std::hex << limits;
                break;
            case Region:
                s << "setHitRegion type " << region.type << " crossing " << region.crossing
                  << " epsilon " << region.epsilon;
                break;
            case ClearHit:
                s << "clearHitCode";
                break;
            case CheckHit:
                s << "checkHitCode";
                break;
        }
        return s.str();
    }
};

// A graphics window that logs what it is asked to do and draws nothing.
class RecordingGW : public GraphicsWindow {
public:
    void setTransform(const Matrix3& m) override { Log(GWCall::Transform).tm = m; }
    void setColor(ColorType, float r, float g, float b) override {
        Log(GWCall::Colour).colour = Point3(r, g, b);
    }
    // The points are copied because the caller's array may be gone when the test looks. Of the
    // colours and edge flags only their presence is kept, so a test can tell that they were passed
    // but not their values.
    void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es) override {
        GWCall& c = Log(GWCall::Polyline);
        c.points.assign(xyz, xyz + ct);
        c.closed = closed;
        c.rgb = rgb != nullptr;
        c.es = es != nullptr;
    }
    DWORD getRndLimits() override { return limits; }
    // The value is stored as well as logged, so code that reads the limits, changes them and puts
    // them back sees its own change. Reads through getRndLimits are not logged.
    void setRndLimits(DWORD l) override {
        limits = l;
        Log(GWCall::Limits).limits = l;
    }
    // The region is copied through the pointer, so rgn must not be null.
    void setHitRegion(HitRegion* rgn) override { Log(GWCall::Region).region = *rgn; }
    void clearHitCode() override { Log(GWCall::ClearHit); }
    BOOL checkHitCode() override {
        Log(GWCall::CheckHit);
        return hitAnswer;
    }
    DWORD getHitDistance() override { return 0; }

    // Only the calls of one kind.
    std::vector<GWCall> Only(GWCall::Kind kind) const {
        std::vector<GWCall> v;
        for (const GWCall& c : calls)
            if (c.kind == kind) v.push_back(c);
        return v;
    }

    std::vector<GWCall> calls;
    DWORD limits = GW_WIREFRAME | GW_ILLUM;
    BOOL hitAnswer = FALSE;

private:
    // The returned reference points into the vector, so fill it in before the next Log call, whose
    // push_back may move the entries. The initialiser lists all nine fields by position; a field
    // added to or moved within GWCall needs the same change here.
    GWCall& Log(GWCall::Kind kind) {
        calls.push_back(GWCall{kind, {}, {}, {}, 0, false, false, 0, {}});
        return calls.back();
    }
};

// A view whose graphics window records; its construction plane is the world XY plane.
class RecordingView : public ViewExp {
public:
    GraphicsWindow* getGW() override { return &gw; }
    void GetConstructionTM(Matrix3& tm) override { tm.IdentityMatrix(); }
    // Pixels map one to one to world units: screen point (20, 40) becomes (20, 40, 0).
    Point3 GetPointOnCP(const IPoint2& ps) override {
        return Point3(static_cast<float>(ps.x), static_cast<float>(ps.y), 0);
    }
    Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3*, DWORD) override {
        out = in;
        return GetPointOnCP(in);
    }
    void SnapPreview(const IPoint2& in, IPoint2& out, Matrix3*, DWORD) override { out = in; }
    BOOL IsPerspView() override { return FALSE; }

    RecordingGW gw;
};
