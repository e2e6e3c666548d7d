#include "uvwfile/uvw_file.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "uvwfile/buffered_stream.h"

namespace {

constexpr int32_t kMarker = -1;
constexpr int32_t kVersion = 4;
constexpr int64_t kVertexRecordSize = sizeof(UVW_TVVertClass);
// The smallest face record: degree, faceIndex, matID, spareInt and no corners.
constexpr int64_t kMinFaceRecordSize = 16;
constexpr int64_t kBytesPerCorner = 8;

// Copies n corner indices out of a record. Triangles and quads, nearly every face, take a copy
// of a size known here, which needs no call.
void CopyCorners(int* to, const unsigned char* from, int n) {
    switch (n) {
        case 0:
            return;
        case 3:
            std::memcpy(to, from, 3 * sizeof(int));
            return;
        case 4:
            std::memcpy(to, from, 4 * sizeof(int));
            return;
        default:
            std::memcpy(to, from, sizeof(int) * static_cast<size_t>(n));
    }
}

// Reads the file into the two tables; every refusal goes through Refuse, which names it.
class UVWFileParser {
public:
    UVWFileParser(FILE* stream, UVWVertTable& verts, UVWFaceTable& faces, UVWReadError* error)
        : in_(stream), verts_(verts), faces_(faces), error_(error) {}

    bool Parse() {
        if (!in_.Measure()) return Refuse(UVWReadFault::ReadError, 0, "the stream cannot be read");
        if (!ReadHeader() || !ReadVertices() || !ReadFaces()) return false;
        in_.Settle();
        return true;
    }

    // Gives back everything filled so far: the faces read, then both tables.
    void Release() {
        faces_.SetCount(facesFilled_, FALSE);
        ReleaseFaceArrays(faces_);
        verts_.Init();
    }

private:
    bool ReadHeader() {
        int32_t marker, version;
        // Marker and version are read past, never checked.
        return ReadField(marker, "the marker") && ReadField(version, "the version");
    }

    bool ReadVertices() {
        const int64_t at = in_.Offset();
        int32_t nv;
        if (!ReadField(nv, "the vertex count")) return false;
        if (nv < 0)
            return Refuse(UVWReadFault::NegativeCount, at, "vertex count %d is negative", nv);
        const int64_t needed = kVertexRecordSize * nv;
        if (needed > in_.Remaining())
            return Refuse(UVWReadFault::CountBeyondFile, at,
                          "vertex count %d needs %lld bytes of vertex records but only %lld remain",
                          nv, static_cast<long long>(needed),
                          static_cast<long long>(in_.Remaining()));
        if (verts_.SetCount(nv) < 0)
            return Refuse(UVWReadFault::OutOfMemory, at, "no memory for %d vertex records", nv);
        vertexCount_ = nv;
        if (nv > 0 && !in_.Read(verts_.Addr(0), static_cast<size_t>(needed)))
            return RefuseShort(in_.Offset(), "the vertex records");
        return true;
    }

    bool ReadFaces() {
        const int64_t at = in_.Offset();
        int32_t nf;
        if (!ReadField(nf, "the face count")) return false;
        if (nf < 0) return Refuse(UVWReadFault::NegativeCount, at, "face count %d is negative", nf);
        const int64_t needed = kMinFaceRecordSize * nf;
        if (needed > in_.Remaining())
            return Refuse(UVWReadFault::CountBeyondFile, at,
                          "face count %d needs at least %lld bytes of face records but only %lld "
                          "remain",
                          nf, static_cast<long long>(needed),
                          static_cast<long long>(in_.Remaining()));
        if (faces_.SetCount(nf) < 0)
            return Refuse(UVWReadFault::OutOfMemory, at, "no memory for %d face records", nf);
        faceCount_ = nf;
        for (int i = 0;;) {
            if (!ReadBufferedFaces(i)) return false;
            if (i == nf) return true;
            if (!ReadFace(i++)) return false;
        }
    }

    // Reads faces from i on straight out of the buffer while each lies wholly in it and is
    // sound, leaving i at the first face not read. A face that crosses the buffer's end, or has
    // a fault to report, is left to ReadFace, which reads it field by field. False when the
    // heap cannot hold a face's arrays. What the loop needs is kept in locals: the heap calls
    // of every face would otherwise make the compiler reload the members around them. Quads
    // and triangles, nearly every face, are read by code made for their degree, with no loop
    // over their corners.
    bool ReadBufferedFaces(int& i) {
        size_t left;
        const unsigned char* at = in_.Buffered(left);
        const unsigned char* const start = at;
        const uint32_t vertexCount = static_cast<uint32_t>(vertexCount_);
        UVW_TVFaceClass* const first = faceCount_ > 0 ? faces_.Addr(0) : nullptr;
        UVW_TVFaceClass* const end = first + faceCount_;
        UVW_TVFaceClass* face = first + i;
        bool held = true;
        for (; face < end; ++face) {
            int32_t n;
            if (left < 4) break;
            std::memcpy(&n, at, sizeof n);
            size_t bytes;
            if (n == 4) {
                bytes = RecordBytes(4);
                if (bytes > left || !CornersInRange<4>(at + 4, vertexCount)) break;
                held = TakeFace<4>(*face, at);
            } else if (n == 3) {
                bytes = RecordBytes(3);
                if (bytes > left || !CornersInRange<3>(at + 4, vertexCount)) break;
                held = TakeFace<3>(*face, at);
            } else {
                if (n < 0) break;
                bytes = RecordBytes(n);
                if (bytes > left || !CornersInRange(at + 4, n, vertexCount)) break;
                face->degree = n;
                held = TakeArrays(*face);
                if (held) FillFace(*face, at + 4);
            }
            if (!held) break;
            at += bytes;
            left -= bytes;
        }
        // A face whose arrays the heap could not hold counts as filled: Release frees the one
        // it may have.
        const int f = static_cast<int>(face - first) + (held ? 0 : 1);
        facesFilled_ = f;
        i = f;
        if (!held) {
            const int64_t offset = in_.Offset() + (at - start);
            in_.Skip(static_cast<size_t>(at - start));
            return Refuse(UVWReadFault::OutOfMemory, offset, "face %d: no memory for %d corners",
                          f - 1, face->degree);
        }
        in_.Skip(static_cast<size_t>(at - start));
        return true;
    }

    // The bytes of a face record of degree n, not negative.
    static size_t RecordBytes(int n) {
        return static_cast<size_t>(kMinFaceRecordSize) +
               static_cast<size_t>(kBytesPerCorner) * static_cast<size_t>(n);
    }

    // Fills a face of degree N from its whole record in the buffer, degree first; false when the
    // heap cannot hold its arrays, which the face then holds as far as they were had. Nothing is
    // read from the record until both arrays are had: kept across the heap's calls, it would be
    // saved and loaded again.
    template <int N>
    static bool TakeFace(UVW_TVFaceClass& face, const unsigned char* record) {
        int* const corners = AllocUVWIndices(N);
        int* const spares = AllocUVWIndices(N);
        face.degree = N;
        face.tvIndices = corners;
        face.spareIndices = spares;
        if (!corners || !spares) return false;
        const unsigned char* const fields = record + 4 + sizeof(int) * N;
        std::memcpy(corners, record + 4, sizeof(int) * N);
        std::memcpy(&face.faceIndex, fields, sizeof face.faceIndex);
        std::memcpy(&face.matID, fields + 4, sizeof face.matID);
        std::memcpy(&face.spareInt, fields + 8, sizeof face.spareInt);
        std::memcpy(spares, fields + 12, sizeof(int) * N);
        return true;
    }

    // Copies a face's fields out of its record in the buffer, the bytes after its degree.
    static void FillFace(UVW_TVFaceClass& face, const unsigned char* record) {
        const size_t cornerBytes = sizeof(int) * static_cast<size_t>(face.degree);
        int32_t fields[3];
        CopyCorners(face.tvIndices, record, face.degree);
        std::memcpy(fields, record + cornerBytes, sizeof fields);
        CopyCorners(face.spareIndices, record + cornerBytes + sizeof fields, face.degree);
        SetFields(face, fields);
    }

    // faceIndex, matID and spareInt, in the file's order.
    static void SetFields(UVW_TVFaceClass& face, const int32_t fields[3]) {
        face.faceIndex = fields[0];
        face.matID = fields[1];
        face.spareInt = fields[2];
    }

    static bool CornersInRange(const unsigned char* corners, int n, uint32_t vertexCount) {
        for (int c = 0; c < n; ++c) {
            int32_t index;
            std::memcpy(&index, corners + 4 * c, sizeof index);
            // One unsigned comparison finds both a negative index and one too large.
            if (static_cast<uint32_t>(index) >= vertexCount) return false;
        }
        return true;
    }

    // The same for a triangle or a quad: only the largest corner, taken unsigned, is compared.
    template <int N>
    static bool CornersInRange(const unsigned char* corners, uint32_t vertexCount) {
        static_assert(N == 3 || N == 4, "a triangle or a quad");
        uint32_t index[4];
        std::memcpy(index, corners, sizeof(uint32_t) * N);
        uint32_t largest = index[0] > index[1] ? index[0] : index[1];
        largest = largest > index[2] ? largest : index[2];
        if (N == 4) largest = largest > index[3] ? largest : index[3];
        return largest < vertexCount;
    }

    // Both arrays of face i, of its degree; false when the heap cannot hold them.
    static bool TakeArrays(UVW_TVFaceClass& face) {
        face.tvIndices = AllocUVWIndices(face.degree);
        face.spareIndices = AllocUVWIndices(face.degree);
        return face.degree == 0 || (face.tvIndices && face.spareIndices);
    }

    bool ReadFace(int i) {
        const int64_t at = in_.Offset();
        int32_t n;
        if (!in_.ReadInt32(n)) return RefuseShort(at, "face %d", i);
        if (n < 0)
            return Refuse(UVWReadFault::NegativeCount, at, "face %d: degree %d is negative", i, n);
        const int64_t rest = kMinFaceRecordSize - 4 + kBytesPerCorner * n;
        if (rest > in_.Remaining())
            return Refuse(UVWReadFault::CountBeyondFile, at,
                          "face %d: degree %d needs %lld more bytes but only %lld remain", i, n,
                          static_cast<long long>(rest), static_cast<long long>(in_.Remaining()));

        UVW_TVFaceClass& face = faces_[i];
        face.degree = n;
        const bool held = TakeArrays(face);
        ++facesFilled_;
        if (!held)
            return Refuse(UVWReadFault::OutOfMemory, at, "face %d: no memory for %d corners", i, n);

        const int64_t cornersAt = in_.Offset();
        int32_t fields[3];
        // The corners are checked where they were read from: loading them back from the array
        // just written would wait for the writes.
        const unsigned char* corners = in_.Peek(static_cast<size_t>(rest));
        if (corners) {
            // The whole record is in the buffer: its fields are copied out of it directly.
            FillFace(face, corners);
            in_.Skip(static_cast<size_t>(rest));
        } else if (ReadCorners(face.tvIndices, n) && in_.Read(fields, sizeof fields) &&
                   ReadCorners(face.spareIndices, n)) {
            SetFields(face, fields);
            corners = reinterpret_cast<const unsigned char*>(face.tvIndices);
        } else {
            return RefuseShort(in_.Offset(), "face %d", i);
        }

        for (int c = 0; c < n; ++c) {
            int32_t index;
            std::memcpy(&index, corners + 4 * c, sizeof index);
            // One unsigned comparison finds both faults; telling them apart is the rare path.
            if (static_cast<uint32_t>(index) < static_cast<uint32_t>(vertexCount_)) continue;
            if (index < 0)
                return Refuse(UVWReadFault::CornerOutOfRange, cornersAt + 4 * c,
                              "face %d: corner %d index %d is negative", i, c, index);
            return Refuse(UVWReadFault::CornerOutOfRange, cornersAt + 4 * c,
                          "face %d: corner %d index %d is not below the vertex count %d", i, c,
                          index, vertexCount_);
        }
        return true;
    }

    // A face without corners has no arrays to read into.
    bool ReadCorners(int* array, int n) {
        return n == 0 || in_.Read(array, sizeof(int) * static_cast<size_t>(n));
    }

    bool ReadField(int32_t& value, const char* field) {
        const int64_t at = in_.Offset();
        return in_.ReadInt32(value) || RefuseShort(at, "%s", field);
    }

    // The stream ended (or failed) inside the field or record that `what` names.
    bool RefuseShort(int64_t at, const char* what, ...) {
        char name[64];
        va_list args;
        va_start(args, what);
        std::vsnprintf(name, sizeof name, what, args);
        va_end(args);
        if (in_.Failed())
            return Refuse(UVWReadFault::ReadError, at, "read error inside %s at offset %lld", name,
                          static_cast<long long>(at));
        return Refuse(UVWReadFault::ShortFile, at, "file ends inside %s at offset %lld", name,
                      static_cast<long long>(at));
    }

    bool Refuse(UVWReadFault fault, int64_t at, const char* format, ...) {
        if (!error_) return false;
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error_->fault = fault;
        error_->offset = at;
        error_->message = text;
        return false;
    }

    uvw_stream::Reader in_;
    UVWVertTable& verts_;
    UVWFaceTable& faces_;
    UVWReadError* error_;
    int vertexCount_ = 0;
    int faceCount_ = 0;
    int facesFilled_ = 0;
};

}  // namespace

void ReleaseFaceArrays(UVWFaceTable& faces) {
    for (int i = 0; i < faces.Count(); ++i) {
        FreeUVWIndices(faces[i].tvIndices);
        FreeUVWIndices(faces[i].spareIndices);
    }
    faces.Init();
}

namespace {

void WriteHeader(uvw_stream::Writer& out) {
    out.WriteInt32(kMarker);
    out.WriteInt32(kVersion);
}

// One face record; spares null writes the spare indices as zeros.
void WriteFaceRecord(uvw_stream::Writer& out, int degree, const int* corners,
                     const int32_t (&fields)[3], const int* spares) {
    const size_t cornerBytes = sizeof(int) * static_cast<size_t>(degree);
    out.WriteInt32(degree);
    if (cornerBytes > 0) out.Write(corners, cornerBytes);
    out.Write(fields, sizeof fields);
    if (cornerBytes == 0) return;
    if (spares)
        out.Write(spares, cornerBytes);
    else
        out.WriteZeros(cornerBytes);
}

}  // namespace

bool WriteUVWFile(FILE* stream, const UVWVertTable& verts, const UVWFaceTable& faces) {
    uvw_stream::Writer out(stream);
    WriteHeader(out);
    out.WriteInt32(verts.Count());
    if (verts.Count() > 0)
        out.Write(verts.Addr(0), sizeof(UVW_TVVertClass) * static_cast<size_t>(verts.Count()));
    out.WriteInt32(faces.Count());
    for (int i = 0; i < faces.Count(); ++i) {
        const UVW_TVFaceClass& face = faces[i];
        const int32_t fields[3] = {face.faceIndex, face.matID, face.spareInt};
        WriteFaceRecord(out, face.degree, face.tvIndices, fields, face.spareIndices);
    }
    return out.Flush();
}

bool WriteUVWFile(FILE* stream, const Tab<Point3>& uvws, const Tab<UVWFace>& faces) {
    uvw_stream::Writer out(stream);
    WriteHeader(out);
    out.WriteInt32(uvws.Count());
    for (int i = 0; i < uvws.Count(); ++i) {
        const UVW_TVVertClass vert{uvws[i], 0.0f, 0};
        out.Write(&vert, sizeof vert);
    }
    out.WriteInt32(faces.Count());
    for (int j = 0; j < faces.Count(); ++j) {
        const UVWFace& face = faces[j];
        const int32_t fields[3] = {j, face.matID, 0};
        WriteFaceRecord(out, face.degree, face.indices, fields, nullptr);
    }
    return out.Flush();
}

bool ReadUVWFile(FILE* stream, UVWVertTable& verts, UVWFaceTable& faces, UVWReadError* error) {
    UVWFileParser parser(stream, verts, faces, error);
    if (parser.Parse()) return true;
    parser.Release();
    return false;
}
