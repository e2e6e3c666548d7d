#include "host/app/uvw_info_command.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "uvwfile/uvw_file.h"

namespace {

struct Range {
    float low = FLT_MAX, high = -FLT_MAX;
    void Add(float v) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
};

}  // namespace

int RunUVWInfoCommand(const std::string& path) {
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    // The reader passes over marker and version; they are shown as the file holds them.
    int32_t head[2] = {0, 0};
    if (std::fread(head, sizeof head, 1, stream) != 1) head[0] = head[1] = 0;
    std::rewind(stream);
    UVWVertTable verts;
    UVWFaceTable faces;
    UVWReadError error;
    const bool read = ReadUVWFile(stream, verts, faces, &error);
    std::fclose(stream);
    if (!read) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message.c_str());
        return 1;
    }

    std::map<int, int> degrees;
    int lowID = INT_MAX, highID = -1;
    for (int i = 0; i < faces.Count(); ++i) {
        ++degrees[faces[i].degree];
        const int id = faces[i].matID & 0xFFFF;
        lowID = std::min(lowID, id);
        highID = std::max(highID, id);
    }
    Range u, v, w;
    for (int i = 0; i < verts.Count(); ++i) {
        u.Add(verts[i].uvw.x);
        v.Add(verts[i].uvw.y);
        w.Add(verts[i].uvw.z);
    }

    std::printf("file %s\n", path.c_str());
    std::printf("marker %d version %d\n", head[0], head[1]);
    std::printf("vertices %d faces %d\n", verts.Count(), faces.Count());
    std::printf("degrees");
    for (const auto& d : degrees) std::printf(" %d:%d", d.first, d.second);
    std::printf("\n");
    if (faces.Count())
        std::printf("material ids %d to %d\n", lowID, highID);
    else
        std::printf("material ids none\n");
    if (verts.Count())
        std::printf("u %g to %g, v %g to %g, w %g to %g\n", u.low, u.high, v.low, v.high, w.low,
                    w.high);
    else
        std::printf("u, v, w: no vertices\n");

    ReleaseUVWFaceTable(faces);
    verts.Init();
    return 0;
}
