#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "uvwfile/uvw_file.h"

// Names a fault in assertion messages; found by argument-dependent lookup, so beside the type.
inline void PrintTo(UVWReadFault fault, std::ostream* os) {
    static const char* const kNames[] = {
        "None",      "ShortFile",  "NegativeCount", "CountBeyondFile", "CornerOutOfRange",
        "ReadError", "OutOfMemory"};
    *os << kNames[static_cast<int>(fault)];
}

namespace uvwtest {

using Bytes = std::vector<unsigned char>;
using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;

// File content built field by field, little-endian whatever the host's byte order.
class ByteBuilder {
public:
    ByteBuilder& Int(int32_t value) {
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<unsigned char>(bits >> shift));
        return *this;
    }
    ByteBuilder& Float(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Int(bits);
    }
    ByteBuilder& Header(int32_t marker = -1, int32_t version = 4) {
        return Int(marker).Int(version);
    }
    ByteBuilder& Vertex(float u, float v, float w, float spareFloat = 0.0f, int32_t spareInt = 0) {
        return Float(u).Float(v).Float(w).Float(spareFloat).Int(spareInt);
    }
    // A face record; spare indices are zeros unless given.
    ByteBuilder& Face(const std::vector<int>& corners, int32_t faceIndex, int32_t matID,
                      int32_t spareInt = 0, std::vector<int> spares = {}) {
        spares.resize(corners.size(), 0);
        Int(static_cast<int32_t>(corners.size()));
        for (int c : corners) Int(c);
        Int(faceIndex).Int(matID).Int(spareInt);
        for (int s : spares) Int(s);
        return *this;
    }
    ByteBuilder& Raw(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A file's tables, released when they go, with records added one at a time.
struct FileTables : UVWFileTables {
    void AddVertex(float u, float v, float w, float spareFloat = 0.0f, int spareInt = 0) {
        const UVW_TVVertClass vert{Point3(u, v, w), spareFloat, spareInt};
        verts.Append(1, &vert);
    }
    // Spare indices are zeros unless given.
    void AddFace(const std::vector<int>& corners, int faceIndex, int matID, int spareInt = 0,
                 std::vector<int> spares = {}) {
        spares.resize(corners.size(), 0);
        const int n = static_cast<int>(corners.size());
        UVW_TVFaceClass face{n,        CopyOnHostHeap(corners), faceIndex, matID,
                             spareInt, CopyOnHostHeap(spares)};
        faces.Append(1, &face);
    }

private:
    static int* CopyOnHostHeap(const std::vector<int>& values) {
        if (values.empty()) return nullptr;
        int* array = AllocUVWIndices(static_cast<int>(values.size()));
        std::memcpy(array, values.data(), sizeof(int) * values.size());
        return array;
    }
};

// A new empty file of its own in the temp folder, deleted when closed. std::tmpfile names its
// files from a sequence that test programs running side by side share.
inline Stream TemporaryStream() {
    char dir[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "uvw", 0, path))
        return Stream(nullptr, &std::fclose);
    return Stream(std::fopen(path, "w+bD"), &std::fclose);
}

// A new empty file open for reading only, so that a writer's stream takes no bytes; deleted
// when closed.
inline Stream ReadOnlyStream() {
    char dir[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "uvw", 0, path))
        return Stream(nullptr, &std::fclose);
    return Stream(std::fopen(path, "rbD"), &std::fclose);
}

// A temporary stream holding the bytes, positioned at its start.
inline Stream StreamOf(const Bytes& bytes) {
    Stream stream = TemporaryStream();
    if (!stream) ADD_FAILURE() << "no temporary file";
    if (stream && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
    if (stream) std::rewind(stream.get());
    return stream;
}

inline Bytes RestOf(FILE* stream) {
    Bytes bytes;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

inline Bytes WrittenBytes(const FileTables& tables) {
    Stream stream = TemporaryStream();
    if (!stream) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    EXPECT_TRUE(WriteUVWFile(stream.get(), tables.verts, tables.faces));
    std::rewind(stream.get());
    return RestOf(stream.get());
}

inline bool ReadBytes(const Bytes& bytes, FileTables& tables, UVWReadError* error = nullptr) {
    Stream stream = StreamOf(bytes);
    return stream && ReadUVWFile(stream.get(), tables.verts, tables.faces, error);
}

// What the host heap holds; a read that gives nothing back must leave it as it found it.
struct HeapLevel {
    size_t blocks = HostHeapLiveBlocks();
    size_t bytes = HostHeapLiveBytes();
};

inline void ExpectHeapAt(const HeapLevel& level) {
    EXPECT_EQ(HostHeapLiveBlocks(), level.blocks) << "live host heap blocks";
    EXPECT_EQ(HostHeapLiveBytes(), level.bytes) << "live host heap bytes";
}

inline void ExpectEmpty(const FileTables& tables) {
    EXPECT_EQ(tables.verts.Count(), 0);
    EXPECT_EQ(tables.verts.Capacity(), 0);
    EXPECT_EQ(tables.faces.Count(), 0);
    EXPECT_EQ(tables.faces.Capacity(), 0);
}

inline bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Field for field, floats bit for bit.
inline void ExpectSameTables(const FileTables& actual, const FileTables& expected) {
    ASSERT_EQ(actual.verts.Count(), expected.verts.Count());
    for (int i = 0; i < expected.verts.Count(); ++i) {
        const UVW_TVVertClass& a = actual.verts[i];
        const UVW_TVVertClass& e = expected.verts[i];
        EXPECT_TRUE(SameBits(a.uvw.x, e.uvw.x) && SameBits(a.uvw.y, e.uvw.y) &&
                    SameBits(a.uvw.z, e.uvw.z) && SameBits(a.spareFloat, e.spareFloat) &&
                    a.spareInt == e.spareInt)
            << "vertex " << i;
    }
    ASSERT_EQ(actual.faces.Count(), expected.faces.Count());
    for (int i = 0; i < expected.faces.Count(); ++i) {
        const UVW_TVFaceClass& a = actual.faces[i];
        const UVW_TVFaceClass& e = expected.faces[i];
        ASSERT_EQ(a.degree, e.degree) << "face " << i;
        EXPECT_EQ(a.faceIndex, e.faceIndex) << "face " << i;
        EXPECT_EQ(a.matID, e.matID) << "face " << i;
        EXPECT_EQ(a.spareInt, e.spareInt) << "face " << i;
        const std::vector<int> aCorners(a.tvIndices, a.tvIndices + a.degree);
        const std::vector<int> eCorners(e.tvIndices, e.tvIndices + e.degree);
        EXPECT_EQ(aCorners, eCorners) << "face " << i;
        const std::vector<int> aSpares(a.spareIndices, a.spareIndices + a.degree);
        const std::vector<int> eSpares(e.spareIndices, e.spareIndices + e.degree);
        EXPECT_EQ(aSpares, eSpares) << "face " << i;
    }
}

}  // namespace uvwtest
