/*
 * Moves a polygon mesh to and from the chunks of a scene file. Saving writes the vertices, the
 * faces, a flag word and then one enclosing chunk per map channel, each with its own header,
 * vertices and faces. Loading empties the mesh, fills it from whichever chunk comes next, and
 * checks corner indices only when all chunks are in, because a face chunk may come before its
 * vertices. Counts and degrees from the file are tested before they size a buffer. The edge list
 * itself is not stored, only whether the mesh had one.
 */
#include <memory>
#include <vector>

#include "geometry_io.h"
#include "hostsdk/poly_object.h"
#include "scenefile/scene_chunks.h"

static_assert(sizeof(MNVert) == 16, "polygon mesh vertices are moved as their bytes in the file");

namespace {

// A face record: degree, material, smoothing group, flags, then the corners and, a byte each,
// the state of the edges that follow them.
constexpr size_t kFaceHeader = 16;
// A map face record: degree, then the corners.
constexpr size_t kMapFaceHeader = 4;

// The records are gathered in one buffer and written with a single call, after a 4-byte count. A
// record's length depends on its degree: a triangle takes 16 + 12 + 3 = 31 bytes, a quad 16 + 16 +
// 4 = 36.
IOResult WriteFaces(ISave* isave, MNFace* faces, int count) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    const uint32_t n = static_cast<uint32_t>(count);
    put(&n, 4);
    for (int j = 0; j < count; ++j) {
        const MNFace& f = faces[j];
        const uint32_t header[4] = {static_cast<uint32_t>(f.deg), f.material, f.smGroup, f.flags};
        put(header, sizeof header);
        put(f.vtx, sizeof(int) * static_cast<size_t>(f.deg));
        for (int e = 0; e < f.deg; ++e) {
            // ReadFaces refuses a face with bits other than these two, so a new edge state has to
            // be added there as well.
            const uint8_t edge =
                (f.EdgeVisible(e) ? MN_EDGE_VISIBLE : 0) | (f.EdgeSmooth(e) ? MN_EDGE_SMOOTH : 0);
            put(&edge, 1);
        }
    }
    ULONG written;
    return isave->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

// The count, degrees and corners are all 32-bit, so one array of integers is the whole chunk. A
// quad takes 4 + 16 = 20 bytes.
IOResult WriteMapFaces(ISave* isave, MNMapFace* faces, int count) {
    std::vector<int32_t> ints;
    ints.push_back(count);
    for (int j = 0; j < count; ++j) {
        ints.push_back(faces[j].deg);
        ints.insert(ints.end(), faces[j].tv, faces[j].tv + faces[j].deg);
    }
    ULONG written;
    return isave->Write(ints.data(), static_cast<ULONG>(sizeof(int32_t) * ints.size()), &written);
}

// The degree of a face record, checked against the bytes left for its corners.
bool ReadDegree(ILoad* iload, int deg, size_t perCorner, int face) {
    // The sign is tested first, since a negative degree would become a huge unsigned one. The
    // product is taken in 64 bits: a degree of 1,000,000,000 at 5 bytes a corner is 5,000,000,000,
    // which 32 bits would wrap to 705,032,704.
    if (deg >= 0 && static_cast<uint64_t>(deg) * perCorner <= iload->CurChunkBytesLeft())
        return true;
    return Refused(iload, "face " + std::to_string(face) + " has the degree " +
                              std::to_string(deg) + ", but only " +
                              std::to_string(iload->CurChunkBytesLeft()) + " bytes follow");
}

// Needs the face chunk to be open, as the bytes left in it bound each degree. On failure the mesh
// keeps the faces read so far, and corner indices are not checked here but at the end of Load.
bool ReadFaces(ILoad* iload, MNMesh& mm) {
    int count;
    // The header alone is the smallest record, because a face of degree 0 has nothing after it.
    if (!ReadCount(iload, kFaceHeader, false, count, "faces")) return false;
    if (!mm.setNumFaces(count)) return Refused(iload, "the host heap cannot hold the faces");
    std::vector<int> corners;
    std::vector<uint8_t> edges;
    std::unique_ptr<bool[]> smooth, visible;
    // The length of the two bool arrays, which only grow: degrees 4, 3, 6 allocate for 4, reuse
    // that for 3 and allocate again for 6. They are plain arrays because a vector of bool cannot
    // hand MakePoly a pointer to bools.
    size_t room = 0;
    ULONG read;
    for (int j = 0; j < count; ++j) {
        uint32_t header[4];
        if (iload->Read(header, sizeof header, &read) != IO_OK) return false;
        // A stored degree above 0x7FFFFFFF turns negative here, and ReadDegree refuses it.
        const int deg = static_cast<int>(header[0]);
        // Each corner takes a 4-byte index and one byte of edge state. This must pass before the
        // buffers are resized, or a damaged degree could ask for gigabytes.
        if (!ReadDegree(iload, deg, sizeof(int) + 1, j)) return false;
        corners.resize(static_cast<size_t>(deg));
        edges.resize(static_cast<size_t>(deg));
        if (deg && (iload->Read(corners.data(), sizeof(int) * deg, &read) != IO_OK ||
                    iload->Read(edges.data(), deg, &read) != IO_OK))
            return false;
        if (static_cast<size_t>(deg) > room) {
            room = static_cast<size_t>(deg);
            smooth.reset(new bool[room]);
            visible.reset(new bool[room]);
        }
        for (int e = 0; e < deg; ++e) {
            if (edges[e] & ~(MN_EDGE_VISIBLE | MN_EDGE_SMOOTH))
                return Refused(iload, "face " + std::to_string(j) + " edge " + std::to_string(e) +
                                          " has state bits this host does not know");
            smooth[e] = (edges[e] & MN_EDGE_SMOOTH) != 0;
            visible[e] = (edges[e] & MN_EDGE_VISIBLE) != 0;
        }
        // Tested before the narrowing cast below, which would turn 65536 into material 0.
        if (header[1] > 0xFFFF)
            return Refused(iload, "face " + std::to_string(j) + " has the material id " +
                                      std::to_string(header[1]) + ", more than 16 bits");
        MNFace& f = *mm.F(j);
        f.MakePoly(deg, corners.data(), smooth.get(), visible.get());
        // The result of MakePoly shows in the face's degree, so a degree other than the one asked
        // for is taken as a failed allocation.
        if (f.deg != deg) return Refused(iload, "the host heap cannot hold the faces' corners");
        f.material = static_cast<MtlID>(header[1]);
        f.smGroup = header[2];
        f.flags = header[3];
    }
    // Bytes left over mean that the count and the records disagree, so the chunk is refused rather
    // than cut short.
    if (iload->CurChunkBytesLeft() != 0)
        return Refused(iload,
                       std::to_string(iload->CurChunkBytesLeft()) + " bytes follow the last face");
    return true;
}

// Works as ReadFaces does, with corners as the only data after the degree. The corners are left
// unchecked because the channel's vertices may not have been read yet.
bool ReadMapFaces(ILoad* iload, MNMap& map) {
    int count;
    if (!ReadCount(iload, kMapFaceHeader, false, count, "map faces")) return false;
    if (!map.setNumFaces(count)) return Refused(iload, "the host heap cannot hold the map faces");
    std::vector<int> corners;
    ULONG read;
    for (int j = 0; j < count; ++j) {
        int32_t deg;
        // ReadDegree runs only after a successful read, so it is not given an unset degree.
        if (iload->Read(&deg, 4, &read) != IO_OK || !ReadDegree(iload, deg, sizeof(int), j))
            return false;
        corners.resize(static_cast<size_t>(deg));
        if (deg && iload->Read(corners.data(), sizeof(int) * deg, &read) != IO_OK) return false;
        map.F(j)->MakePoly(deg, corners.data());
        if (map.F(j)->deg != deg)
            return Refused(iload, "the host heap cannot hold the map faces' corners");
    }
    if (iload->CurChunkBytesLeft() != 0)
        return Refused(
            iload, std::to_string(iload->CurChunkBytesLeft()) + " bytes follow the last map face");
    return true;
}

}  // namespace

// The first failure stops further data and is what the caller gets. Once a chunk has been begun
// here it is ended even when its contents failed, which keeps the nesting balanced.
IOResult MNMesh::Save(ISave* isave) {
    if (WriteRecords(isave, scenefile::kPolyVerts, v, numv) != IO_OK) return IO_ERROR;
    isave->BeginChunk(scenefile::kPolyFaces);
    IOResult r = WriteFaces(isave, f, numf);
    isave->EndChunk();
    // Load refuses a mesh with any other flag bit, so the mask is what keeps saved meshes
    // loadable.
    if (r == IO_OK) r = WriteU32Chunk(isave, scenefile::kPolyFlags, flags & MN_MESH_FILLED_IN);
    for (int mp = 0; r == IO_OK && mp < numm; ++mp) {
        MNMap& map = maps[mp];
        isave->BeginChunk(scenefile::kPolyMap);
        r = WriteU32Chunk(isave, scenefile::kPolyMapHeader, map.flags);
        if (r == IO_OK) r = WriteRecords(isave, scenefile::kPolyMapVerts, map.v, map.numv);
        if (r == IO_OK) {
            isave->BeginChunk(scenefile::kPolyMapFaces);
            r = WriteMapFaces(isave, map.f, map.numf);
            isave->EndChunk();
        }
        isave->EndChunk();
    }
    return r;
}

// Starts from an empty mesh, so that map channels are counted from zero and nothing of the old
// mesh mixes with the new. A failed load does not bring the old mesh back.
IOResult MNMesh::Load(ILoad* iload) {
    ClearAndFree();
    uint32_t savedFlags = 0;
    int channels = 0;
    // Reads the chunks nested in one channel. An id it does not know is not an error.
    auto readMap = [&](MNMap& map) {
        return ReadChunks(iload, [&](USHORT id) {
            switch (id) {
                case scenefile::kPolyMapHeader: {
                    uint32_t flags;
                    if (!ReadU32Chunk(iload, flags, "a channel header")) return false;
                    map.flags = flags;
                    return true;
                }
                case scenefile::kPolyMapVerts:
                    return ReadRecords(iload, map.v, map.numv, "map vertices") &&
                           PointsFinite(iload, map.v, map.numv, "map vertex");
                case scenefile::kPolyMapFaces:
                    return ReadMapFaces(iload, map);
            }
            return true;
        });
    };
    const IOResult r = ReadChunks(iload, [&](USHORT id) {
        switch (id) {
            case scenefile::kPolyVerts:
                return ReadRecords(iload, v, numv, "vertices") &&
                       PointsFinite(iload, v, numv, "vertex");
            case scenefile::kPolyFaces:
                return ReadFaces(iload, *this);
            case scenefile::kPolyFlags:
                if (!ReadU32Chunk(iload, savedFlags, "the mesh flags")) return false;
                if (savedFlags & ~MN_MESH_FILLED_IN)
                    return Refused(iload, "the mesh flags have bits this host does not know");
                return true;
            case scenefile::kPolyMap: {
                // Channels past the most a mesh has are counted, for the refusal, and not read.
                if (++channels > MAX_MESHMAPS) return true;
                // Whether the channel was added is seen from the count. The channel is looked up
                // only afterwards, in the array as it is once grown.
                const int before = numm;
                SetMapNum(numm + 1);
                if (numm != before + 1)
                    return Refused(iload, "the host heap cannot hold another map channel");
                return readMap(maps[numm - 1]) == IO_OK;
            }
        }
        return true;
    });
    if (r != IO_OK) return r;
    if (channels > MAX_MESHMAPS) return TooManyChannels(iload, channels);

    // With the chunks read, numv is final and the corners can be compared with it. FillInMesh
    // comes after these loops, so it is reached only with indices that fit.
    for (int j = 0; j < numf; ++j)
        for (int k = 0; k < f[j].deg; ++k)
            if (!IndexFits(iload, f[j].vtx[k], numv, "face", j, "vertex")) return IO_ERROR;
    for (int mp = 0; mp < numm; ++mp)
        for (int j = 0; j < maps[mp].numf; ++j)
            for (int k = 0; k < maps[mp].f[j].deg; ++k)
                if (!IndexFits(iload, maps[mp].f[j].tv[k], maps[mp].numv,
                               "channel " + std::to_string(mp) + " map face", j, "map vertex"))
                    return IO_ERROR;
    // The edge list is derived: a mesh that had one gets it again.
    if (savedFlags & MN_MESH_FILLED_IN) FillInMesh();
    return IO_OK;
}

// The mesh's chunks sit inside one of their own, and Load has to open the same id.
IOResult PolyObject::Save(ISave* isave) {
    return SaveInChunk(isave, scenefile::kPolyMesh, mm);
}

IOResult PolyObject::Load(ILoad* iload) {
    return LoadFromChunk(iload, scenefile::kPolyMesh, mm);
}
