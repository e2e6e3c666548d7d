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
#include <memory>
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

// Copies one UVW file's bytes from a stream that cannot be read twice, following its counts as
// they come: a file ends with its last face record, so nothing after that is read, and an
// endless stream ends as soon as the file it begins with does (zeros are an empty file). A
// count that no file holds (a negative one) ends the copy; the reader then says what is wrong.
class OneFileCopy {
public:
    OneFileCopy(FILE* from, FILE* to) : from(from), to(to) {}

    void Copy() {
        int32_t nv, nf;
        if (!Pass(8) || !Count(nv) || !Pass(20 * int64_t(nv)) || !Count(nf)) return;
        for (int32_t i = 0; i < nf; ++i) {
            int32_t n;
            if (!Count(n) || !Pass(12 + 8 * int64_t(n))) return;
        }
    }

private:
    // Copies n bytes; false when the stream ends or either stream fails first.
    bool Pass(int64_t n) {
        while (n > 0) {
            const size_t part = n < int64_t(sizeof buffer) ? static_cast<size_t>(n) : sizeof buffer;
            const size_t got = std::fread(buffer, 1, part, from);
            if (got > 0 && std::fwrite(buffer, 1, got, to) != got) return false;
            if (got < part) return false;
            n -= static_cast<int64_t>(got);
        }
        return true;
    }
    bool Count(int32_t& n) {
        unsigned char bytes[4];
        if (std::fread(bytes, 1, 4, from) != 4 || std::fwrite(bytes, 1, 4, to) != 4) return false;
        n = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                 uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
        return n >= 0;
    }

    FILE* from;
    FILE* to;
    char buffer[1 << 16];
};

// A stream that cannot be read twice (a pipe, a device) copied, in one pass and no further than
// the file it holds, into a temporary file that goes when it is closed; null, with the reason,
// when the copy cannot be made.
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
    std::unique_ptr<OneFileCopy> copier(new OneFileCopy(stream, copy));
    copier->Copy();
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
    UVWFileTables file;
    if (!ReadWhole(path, head, file.verts, file.faces)) return 1;
    const UVWVertTable& verts = file.verts;
    const UVWFaceTable& faces = file.faces;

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
    return 0;
}
