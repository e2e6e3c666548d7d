#include "uvwfile/uvw_file.h"

#include <cstdarg>
#include <cstdint>

#include "uvwfile/buffered_stream.h"

namespace {

constexpr int32_t kMarker = -1;
constexpr int32_t kVersion = 4;
constexpr int64_t kVertexRecordSize = sizeof(UVW_TVVertClass);
// The smallest face record: degree, faceIndex, matID, spareInt and no corners.
constexpr int64_t kMinFaceRecordSize = 16;
constexpr int64_t kBytesPerCorner = 8;

int* AllocCorners(int n) {
    return n > 0 ? static_cast<int*>(HostMalloc(sizeof(int) * static_cast<size_t>(n))) : nullptr;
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
        ReleaseUVWFaceTable(faces_);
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
        for (int i = 0; i < nf; ++i)
            if (!ReadFace(i)) return false;
        return true;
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
        face.tvIndices = AllocCorners(n);
        face.spareIndices = AllocCorners(n);
        ++facesFilled_;
        if (n > 0 && (!face.tvIndices || !face.spareIndices))
            return Refuse(UVWReadFault::OutOfMemory, at, "face %d: no memory for %d corners", i, n);

        const int64_t cornersAt = in_.Offset();
        int32_t fields[3];
        if (!ReadCorners(face.tvIndices, n) || !in_.Read(fields, sizeof fields) ||
            !ReadCorners(face.spareIndices, n))
            return RefuseShort(in_.Offset(), "face %d", i);
        face.faceIndex = fields[0];
        face.matID = fields[1];
        face.spareInt = fields[2];

        for (int c = 0; c < n; ++c) {
            const int index = face.tvIndices[c];
            if (index < 0)
                return Refuse(UVWReadFault::CornerOutOfRange, cornersAt + 4 * c,
                              "face %d: corner %d index %d is negative", i, c, index);
            if (index >= vertexCount_)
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
    int facesFilled_ = 0;
};

}  // namespace

void ReleaseUVWFaceTable(UVWFaceTable& faces) {
    const size_t n = static_cast<size_t>(faces.Count());
    if (n > 0) {
        HostFreeEach(&faces[0].tvIndices, n, sizeof(UVW_TVFaceClass));
        HostFreeEach(&faces[0].spareIndices, n, sizeof(UVW_TVFaceClass));
    }
    faces.Init();
}

bool WriteUVWFile(FILE* stream, const UVWVertTable& verts, const UVWFaceTable& faces) {
    uvw_stream::Writer out(stream);
    out.WriteInt32(kMarker);
    out.WriteInt32(kVersion);
    out.WriteInt32(verts.Count());
    if (verts.Count() > 0)
        out.Write(verts.Addr(0), sizeof(UVW_TVVertClass) * static_cast<size_t>(verts.Count()));
    out.WriteInt32(faces.Count());
    for (int i = 0; i < faces.Count(); ++i) {
        const UVW_TVFaceClass& face = faces[i];
        const size_t cornerBytes = sizeof(int) * static_cast<size_t>(face.degree);
        const int32_t fields[3] = {face.faceIndex, face.matID, face.spareInt};
        out.WriteInt32(face.degree);
        if (cornerBytes > 0) out.Write(face.tvIndices, cornerBytes);
        out.Write(fields, sizeof fields);
        if (cornerBytes > 0) out.Write(face.spareIndices, cornerBytes);
    }
    return out.Flush();
}

bool ReadUVWFile(FILE* stream, UVWVertTable& verts, UVWFaceTable& faces, UVWReadError* error) {
    UVWFileParser parser(stream, verts, faces, error);
    if (parser.Parse()) return true;
    parser.Release();
    return false;
}
