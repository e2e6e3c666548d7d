// Feeds arbitrary bytes to ReadUVWFile. A refusal must name itself and leave nothing behind; a
// success must give tables that keep every invariant, that hold exactly the bytes the file
// announced, and that WriteUVWFile turns back into the bytes that were read, marker and version
// aside.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "uvwfile/uvw_file.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Heap bytes that the tables should own: the two table storages and two arrays per face.
size_t OwnedBytes(const UVWVertTable& verts, const UVWFaceTable& faces) {
    size_t bytes = sizeof(UVW_TVVertClass) * static_cast<size_t>(verts.Count()) +
                   sizeof(UVW_TVFaceClass) * static_cast<size_t>(faces.Count());
    for (int i = 0; i < faces.Count(); ++i)
        bytes += 2 * sizeof(int) * static_cast<size_t>(faces[i].degree);
    return bytes;
}

void CheckTables(const UVWVertTable& verts, const UVWFaceTable& faces) {
    for (int i = 0; i < faces.Count(); ++i) {
        const UVW_TVFaceClass& face = faces[i];
        Require(face.degree >= 0, "degree not negative");
        Require(face.degree == 0 || (face.tvIndices && face.spareIndices), "arrays present");
        for (int c = 0; c < face.degree; ++c)
            Require(face.tvIndices[c] >= 0 && face.tvIndices[c] < verts.Count(), "corner in range");
    }
}

std::vector<unsigned char> Rewritten(const UVWVertTable& verts, const UVWFaceTable& faces) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    Require(out != nullptr, "memory stream opens");
    Require(WriteUVWFile(out, verts, faces), "write succeeds");
    std::fclose(out);
    std::vector<unsigned char> bytes(data, data + size);
    std::free(data);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in) return 0;
    const size_t blocksBefore = HostHeapLiveBlocks();
    const size_t bytesBefore = HostHeapLiveBytes();

    UVWFileTables file;
    UVWVertTable& verts = file.verts;
    UVWFaceTable& faces = file.faces;
    UVWReadError error;
    if (!ReadUVWFile(in, verts, faces, &error)) {
        std::fclose(in);
        Require(error.fault != UVWReadFault::None && !error.message.empty(), "refusal named");
        Require(error.offset >= 0 && static_cast<size_t>(error.offset) <= size, "offset in file");
        Require(verts.Count() == 0 && verts.Capacity() == 0, "no vertex table");
        Require(faces.Count() == 0 && faces.Capacity() == 0, "no face table");
        Require(HostHeapLiveBlocks() == blocksBefore && HostHeapLiveBytes() == bytesBefore,
                "nothing left allocated");
        return 0;
    }

    const long consumed = std::ftell(in);
    std::fclose(in);
    CheckTables(verts, faces);
    Require(HostHeapLiveBytes() - bytesBefore == OwnedBytes(verts, faces), "arrays sized");

    const std::vector<unsigned char> again = Rewritten(verts, faces);
    Require(consumed >= 0 && again.size() == static_cast<size_t>(consumed),
            "stream left after the last face record");
    // The writer puts the marker -1 and the version 4 whatever the file held there.
    static const unsigned char kHeader[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00};
    Require(std::memcmp(again.data(), kHeader, sizeof kHeader) == 0, "rewrite has the header");
    Require(std::memcmp(again.data() + 8, data + 8, again.size() - 8) == 0,
            "rewrite gives the same bytes");

    file.Release();
    Require(HostHeapLiveBlocks() == blocksBefore && HostHeapLiveBytes() == bytesBefore,
            "release frees everything");
    return 0;
}
