#include "host/app/uvw_info_command.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/app/path_checks.h"
#include "uvwfile/uvw_file.h"

namespace {

struct Range {
    float low = FLT_MAX, high = -FLT_MAX;
    void Add(float v) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
};

bool Fail(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "host uvw info: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

bool OnDisk(FILE* stream) {
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) == FILE_TYPE_DISK;
}

// A stream that cannot be read twice (a pipe) copied, in one pass, into a temporary file that
// goes when it is closed; null, with the reason, when the copy cannot be made.
FILE* CopyToTemporaryFile(FILE* stream, std::string& why) {
    char folder[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "uvw", 0, name)) {
        why = "no temporary file can be made for a copy of it";
        return nullptr;
    }
    FILE* copy = std::fopen(name, "w+bTD");
    if (!copy) {
        DeleteFileA(name);
        why = "no temporary file can be made for a copy of it";
        return nullptr;
    }
    std::vector<char> buffer(size_t(1) << 16);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0;)
        if (std::fwrite(buffer.data(), 1, n, copy) != n) break;
    if (std::ferror(stream) || std::ferror(copy) || std::fflush(copy) != 0) {
        why = std::ferror(stream) ? "cannot be read" : "the temporary copy of it cannot be written";
        std::fclose(copy);
        return nullptr;
    }
    std::rewind(copy);
    return copy;
}

// Reads the file's marker, version and tables; false after saying why.
bool ReadWhole(const std::string& path, int32_t (&head)[2], UVWVertTable& verts,
               UVWFaceTable& faces) {
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) return Fail(path, std::string("cannot be opened: ") + std::strerror(errno));
    std::string why;
    if (!OnDisk(stream)) {
        FILE* copy = CopyToTemporaryFile(stream, why);
        std::fclose(stream);
        if (!copy) return Fail(path, why);
        stream = copy;
    }
    // The reader passes over marker and version; they are shown as the file holds them.
    if (std::fread(head, sizeof head, 1, stream) != 1) head[0] = head[1] = 0;
    std::rewind(stream);
    UVWReadError error;
    const bool read = ReadUVWFile(stream, verts, faces, &error);
    std::fclose(stream);
    return read || Fail(path, error.message);
}

}  // namespace

int RunUVWInfoCommand(const std::string& path) {
    const std::string usage = InputFileProblem(path);
    if (!usage.empty()) {
        Fail(path, usage);
        return 2;
    }
    int32_t head[2] = {0, 0};
    UVWVertTable verts;
    UVWFaceTable faces;
    if (!ReadWhole(path, head, verts, faces)) return 1;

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
