/*
 * Saves and loads the parameters of planes and spline shapes as chunks. Each Load gives ReadChunks
 * a callback that reads the chunk ids it knows, accepts other ids unread, and returns false when a
 * chunk is refused or cannot be read.
 */
#include <climits>

#include "geometry_io.h"
#include "hostsdk/plane_object.h"
#include "hostsdk/shape_object.h"
#include "scenefile/scene_chunks.h"

// The plane: width, length, segments across and along, material id.
IOResult PlaneObject::Save(ISave* isave) {
    const float sizes[2] = {width, length};
    const int32_t segs[2] = {widthSegs, lengthSegs};
    const uint32_t mtl = material;
    ULONG written;
    // The three writes make one chunk of 8 + 8 + 4 = 20 bytes, the length Load insists on, so the
    // two must change together.
    isave->BeginChunk(scenefile::kPlaneParams);
    IOResult r = isave->Write(sizes, sizeof sizes, &written);
    if (r == IO_OK) r = isave->Write(segs, sizeof segs, &written);
    if (r == IO_OK) r = isave->Write(&mtl, sizeof mtl, &written);
    // Runs after a failed write too, so that the chunks stay balanced.
    isave->EndChunk();
    return r;
}

IOResult PlaneObject::Load(ILoad* iload) {
    return ReadChunks(iload, [&](USHORT id) {
        if (id != scenefile::kPlaneParams) return true;
        if (iload->CurChunkLength() != 20)
            return Refused(iload, "plane sizes are 20 bytes, but the chunk holds " +
                                      std::to_string(iload->CurChunkLength()));
        float sizes[2];
        int32_t segs[2];
        uint32_t mtl;
        ULONG read;
        if (iload->Read(sizes, sizeof sizes, &read) != IO_OK ||
            iload->Read(segs, sizeof segs, &read) != IO_OK || !ReadU32(iload, mtl))
            return false;
        // The grid is built in int counts: vertices (ws + 1)(ls + 1), faces 2 ws ls.
        const int64_t ws = segs[0], ls = segs[1];
        // Worked out in 64 bits so that the products cannot overflow before they are compared:
        // 40000 by 40000 passes with 1,600,080,001 vertices but is refused for its 3,200,000,000
        // faces.
        if (ws < 1 || ls < 1 || (ws + 1) * (ls + 1) > INT_MAX || 2 * ws * ls > INT_MAX)
            return Refused(iload, "the plane's segments " + std::to_string(ws) + " by " +
                                      std::to_string(ls) + " make no grid this host can build");
        if (!std::isfinite(sizes[0]) || !std::isfinite(sizes[1]))
            return Refused(iload, "the plane's sizes are not finite numbers");
        if (mtl > 0xFFFF)
            return Refused(iload,
                           "the material id " + std::to_string(mtl) + " has more than 16 bits");
        // The members change only after every check has passed, so a refused chunk leaves the
        // plane as it was.
        width = sizes[0];
        length = sizes[1];
        widthSegs = segs[0];
        lengthSegs = segs[1];
        material = static_cast<MtlID>(mtl);
        return true;
    });
}

IOResult SplineShape::Save(ISave* isave) {
    // An empty spline has no element 0 to take the address of, so null goes with the count of 0.
    if (WriteRecords(isave, scenefile::kSplineKnots, knots.Count() ? knots.Addr(0) : nullptr,
                     knots.Count()) != IO_OK)
        return IO_ERROR;
    return WriteU32Chunk(isave, scenefile::kSplineClosed, closed ? 1 : 0);
}

IOResult SplineShape::Load(ILoad* iload) {
    return ReadChunks(iload, [&](USHORT id) {
        if (id == scenefile::kSplineKnots) {
            int n;
            if (!ReadCount(iload, sizeof(Point3), true, n, "knots")) return false;
            if (knots.SetCount(n) < 0) return Refused(iload, "the host heap cannot hold the knots");
            ULONG read;
            // No knots is a valid spline and reads nothing. Otherwise the bytes go straight into
            // the member, so the old knots are already gone when a knot that is not finite is
            // refused.
            return n == 0 || (iload->Read(knots.Addr(0), sizeof(Point3) * n, &read) == IO_OK &&
                              PointsFinite(iload, knots.Addr(0), n, "knot"));
        }
        if (id == scenefile::kSplineClosed) {
            uint32_t c;
            if (!ReadU32Chunk(iload, c, "the closed flag")) return false;
            if (c > 1) return Refused(iload, "the closed flag is neither 0 nor 1");
            closed = c ? TRUE : FALSE;
        }
        return true;
    });
}
