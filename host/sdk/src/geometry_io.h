#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host_array.h"
#include "hostsdk/mesh.h"
#include "hostsdk/point3.h"
#include "hostsdk/scene_io.h"

// Chunks of the host's geometry. Numbers are written as they lie in memory, which on the
// host's targets is little-endian; a record whose bytes in memory are its bytes in the file
// moves as one block.

inline IOResult WriteU32Chunk(ISave* isave, USHORT id, uint32_t v) {
    ULONG written;
    isave->BeginChunk(id);
    const IOResult r = isave->Write(&v, 4, &written);
    isave->EndChunk();
    return r;
}

// A chunk of a count and then `count` records.
template <class T>
IOResult WriteRecords(ISave* isave, USHORT id, const T* records, int count) {
    const uint64_t bytes = sizeof(T) * static_cast<uint64_t>(count < 0 ? 0 : count);
    if (bytes > INT_MAX) return IO_ERROR;
    ULONG written;
    const uint32_t n = static_cast<uint32_t>(count < 0 ? 0 : count);
    isave->BeginChunk(id);
    IOResult r = isave->Write(&n, 4, &written);
    if (r == IO_OK && bytes) r = isave->Write(records, static_cast<ULONG>(bytes), &written);
    isave->EndChunk();
    return r;
}

inline bool ReadU32(ILoad* iload, uint32_t& v) {
    ULONG read;
    return iload->Read(&v, 4, &read) == IO_OK;
}

// A chunk holding one number and nothing else.
inline bool ReadU32Chunk(ILoad* iload, uint32_t& v, const char* what) {
    if (iload->CurChunkLength() != 4) {
        iload->Refuse((std::string(what) + " is 4 bytes, but the chunk holds " +
                       std::to_string(iload->CurChunkLength()))
                          .c_str());
        return false;
    }
    return ReadU32(iload, v);
}

// Reads the count of a chunk of records and checks it against the bytes left: the records must
// fill the chunk exactly (exact is false: at least `size` bytes each, for records whose size
// varies).
inline bool ReadCount(ILoad* iload, size_t size, bool exact, int& count, const char* what) {
    uint32_t n;
    if (!ReadU32(iload, n)) return false;
    const uint64_t needed = static_cast<uint64_t>(n) * size;
    const uint64_t left = iload->CurChunkBytesLeft();
    if (n > INT_MAX || (exact ? needed != left : needed > left)) {
        iload->Refuse((std::to_string(n) + " " + what + " need " + (exact ? "" : "at least ") +
                       std::to_string(needed) + " bytes, but " + std::to_string(left) +
                       " follow the count")
                          .c_str());
        return false;
    }
    count = static_cast<int>(n);
    return true;
}

// Reads a chunk of records into a host array, replacing what it held.
template <class T>
bool ReadRecords(ILoad* iload, T*& data, int& count, const char* what) {
    int n;
    if (!ReadCount(iload, sizeof(T), true, n, what)) return false;
    if (!ResizeHostArray(data, count, n, false, NewElements::Unset)) {
        iload->Refuse(
            (std::string("the host heap cannot hold ") + std::to_string(n) + " " + what).c_str());
        return false;
    }
    ULONG read;
    return n == 0 || iload->Read(data, static_cast<ULONG>(sizeof(T) * n), &read) == IO_OK;
}

// Refuses the file, for a reader that answers false.
inline bool Refused(ILoad* iload, const std::string& why) {
    iload->Refuse(why.c_str());
    return false;
}

// The point of a geometry record: a vertex is one, the others hold one as p.
inline const Point3& PointOf(const Point3& p) {
    return p;
}
template <class T>
const Point3& PointOf(const T& record) {
    return record.p;
}

// Every record's point finite; else refused as "vertex 3 is (nan, 0, 0), which is not finite":
// NaN or infinity in geometry would go out in an export as text that no reader takes back.
template <class T>
bool PointsFinite(ILoad* iload, const T* records, int count, const std::string& what) {
    for (int i = 0; i < count; ++i) {
        const Point3& p = PointOf(records[i]);
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z));
        return Refused(iload,
                       what + " " + std::to_string(i) + " is " + text + ", which is not finite");
    }
    return true;
}

// The chunk ids of a kind of mesh's map channels: a channel's chunk holds its header chunk,
// then, when the channel is in use, its vertices and its faces.
struct MapChunkIDs {
    USHORT channel;
    USHORT header;
    USHORT verts;
    USHORT faces;
};

// A map channel's chunk, with the channel's records when it is in use.
template <class Vert, class Face>
IOResult SaveMapChannel(ISave* isave, const MapChunkIDs& ids, bool supported, const Vert* verts,
                        int numVerts, const Face* faces, int numFaces) {
    isave->BeginChunk(ids.channel);
    IOResult r = WriteU32Chunk(isave, ids.header, supported ? 1 : 0);
    if (r == IO_OK && supported) {
        r = WriteRecords(isave, ids.verts, verts, numVerts);
        if (r == IO_OK) r = WriteRecords(isave, ids.faces, faces, numFaces);
    }
    isave->EndChunk();
    return r;
}

// A map channel's chunk, the channels'th of the mesh: addMap() gives the new channel (null when
// the heap cannot hold it), and readVerts(map) and readFaces(map) read its records, which only
// a channel in use may hold. Channels past the most a mesh has are counted, for the refusal,
// and not read.
template <class AddMap, class ReadVerts, class ReadFaces>
bool ReadMapChannel(ILoad* iload, const MapChunkIDs& ids, int& channels, AddMap addMap,
                    ReadVerts readVerts, ReadFaces readFaces) {
    if (++channels > MAX_MESHMAPS) return true;
    auto* map = addMap();
    if (!map) return Refused(iload, "the host heap cannot hold another map channel");
    const IOResult r = ReadChunks(iload, [&](USHORT id) {
        if (id == ids.header) {
            uint32_t supported = 0;
            if (!ReadU32Chunk(iload, supported, "a channel header")) return false;
            if (supported > 1) return Refused(iload, "the channel header is neither 0 nor 1");
            map->supported = supported == 1;
            return true;
        }
        if (id == ids.verts || id == ids.faces) {
            if (!map->supported) return Refused(iload, "a channel not in use holds data");
            return id == ids.verts ? readVerts(*map) : readFaces(*map);
        }
        return true;
    });
    return r == IO_OK;
}

// More map channels than any mesh of this host has: saved again, the file would lose them.
inline IOResult TooManyChannels(ILoad* iload, int channels) {
    iload->Refuse(("the mesh has " + std::to_string(channels) +
                   " map channels, but a mesh has at most " + std::to_string(MAX_MESHMAPS))
                      .c_str());
    return IO_ERROR;
}

// An index within its array; else refused as "face 3 names vertex 40, but there are 30".
inline bool IndexFits(ILoad* iload, int64_t index, int64_t count, const std::string& what,
                      int64_t i, const char* names) {
    if (index >= 0 && index < count) return true;
    return Refused(iload, what + " " + std::to_string(i) + " names " + names + " " +
                              std::to_string(index) + ", but there are " + std::to_string(count));
}

// Opens each chunk inside the current one in turn and hands its id to read, which passes over
// ids it does not know and returns false after refusing.
template <class ReadChunk>
IOResult ReadChunks(ILoad* iload, ReadChunk read) {
    IOResult r;
    while ((r = iload->OpenChunk()) == IO_OK) {
        if (!read(iload->CurChunkID()) || iload->CloseChunk() != IO_OK) return IO_ERROR;
    }
    return r == IO_END ? IO_OK : IO_ERROR;
}

// A chunk whose content is the geometry of an object kind: the object's data holds it.
template <class Geometry>
IOResult SaveInChunk(ISave* isave, USHORT id, Geometry& geometry) {
    isave->BeginChunk(id);
    const IOResult r = geometry.Save(isave);
    isave->EndChunk();
    return r;
}

template <class Geometry>
IOResult LoadFromChunk(ILoad* iload, USHORT id, Geometry& geometry) {
    return ReadChunks(iload, [&](USHORT at) { return at != id || geometry.Load(iload) == IO_OK; });
}
