#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>

#include "hostsdk/point3.h"
#include "hostsdk/tab.h"
#include "uvwfile/uvw_records.h"

// One UVW vertex of a UVW file. Its 20 bytes in memory are its 20 bytes in the file (the
// targets are little-endian), so the vertex table moves to and from the file as one block.
struct UVW_TVVertClass {
    Point3 uvw;
    float spareFloat;  // written 0, ignored on read
    int spareInt;      // written 0, ignored on read
};
static_assert(sizeof(UVW_TVVertClass) == 20, "a vertex record is 20 bytes in the file");
static_assert(offsetof(UVW_TVVertClass, spareFloat) == 12 &&
                  offsetof(UVW_TVVertClass, spareInt) == 16,
              "a vertex record has the file's field offsets");
static_assert(std::is_trivially_copyable<UVW_TVVertClass>::value, "copied as bytes");

// One face of a UVW file. Both arrays hold exactly `degree` ints from AllocUVWIndices (null when
// `degree` is 0) and belong to this record alone; ReleaseFaceArrays frees them.
struct UVW_TVFaceClass {
    int degree;
    int* tvIndices;  // corners as 0-based vertex record indices, in corner order
    int faceIndex;   // position in the face table as written; ignored on read
    int matID;       // consumers use the low 16 bits
    int spareInt;
    int* spareIndices;
};

using UVWVertTable = Tab<UVW_TVVertClass>;
using UVWFaceTable = Tab<UVW_TVFaceClass>;

// Frees every record's two arrays, then the table's storage.
void ReleaseFaceArrays(UVWFaceTable& faces);

// Both tables of one UVW file, released when they go. The reader and the writer take verts and
// faces as they are.
using UVWFileTables = UVWTables<UVW_TVVertClass, UVW_TVFaceClass>;

// Writes both tables as a UVW file to a stream open for binary writing. Every face record's
// arrays must hold `degree` ints. Returns false when the stream took fewer bytes than the file
// has (a full disk, a stream not open for writing); what was written then is incomplete.
bool WriteUVWFile(FILE* stream, const UVWVertTable& verts, const UVWFaceTable& faces);

// Writes a frame's UVW lists as a UVW file: the bytes of the tables made from them with every
// vertex record's spare fields 0, every face numbered in list order and its spare fields 0.
// No table is built on the way. Returns false as the writer of tables does.
bool WriteUVWFile(FILE* stream, const Tab<Point3>& uvws, const Tab<UVWFace>& faces);

enum class UVWReadFault {
    None,
    ShortFile,         // the stream ends inside a field that the reader needs
    NegativeCount,     // vertex count, face count or a degree below 0
    CountBeyondFile,   // a count announces more bytes than remain in the stream
    CornerOutOfRange,  // a corner index below 0 or not below the vertex count
    ReadError,         // the stream reported an error
    OutOfMemory,       // the host heap could not hold what the file rightly announces
};

// Why a read was refused. `offset` counts bytes from where the read began to the start of the
// field at fault; `message` names the field and the record, for example
// "face 12: corner 2 index 40 is not below the vertex count 30".
struct UVWReadError {
    UVWReadFault fault = UVWReadFault::None;
    long long offset = 0;
    std::string message;
};

// Reads a UVW file from a stream open for binary reading into two empty tables. Marker and
// version are not checked; the stream is left just after the last face record when it can
// seek. A count is checked against the bytes that remain in the stream before anything is
// allocated for it. On a refusal returns false, leaves both tables empty with nothing
// allocated, and fills `error` when given.
bool ReadUVWFile(FILE* stream, UVWVertTable& verts, UVWFaceTable& faces,
                 UVWReadError* error = nullptr);
