#include "host/app/obj_reader.h"

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "host/app/progress.h"

namespace {

// The file is read a block at a time; a line longer than a block makes the buffer grow.
constexpr size_t kBlockSize = size_t(4) << 20;
// Files of this size and more are read with word of progress.
constexpr uint64_t kProgressBytes = uint64_t(32) << 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The end of a token: a blank, the end of the line or a comment.
bool EndsToken(const char* p, const char* end) {
    return p == end || IsBlank(*p) || *p == '#';
}

// Control characters other than line breaks and blanks appear in no text file.
bool LooksLikeText(const char* p, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 && c != '\n' && !IsBlank(char(c))) return false;
    }
    return true;
}

// OBJ groups are numbered from 1; the host keeps 32 groups as bits.
DWORD SmoothingMask(unsigned int group) {
    return group ? DWORD(1) << ((group - 1) % 32) : 0;
}

// A face whose largest index may lie past what the file has given so far: OBJ lets a face name
// a vertex that comes later.
struct ForwardReference {
    size_t face;
    long line;
    int vertex;    // largest 0-based index of the face, or -1
    int texcoord;  // likewise
};

// The state of the one pass through the lines, in order.
class ObjLines {
public:
    explicit ObjLines(ObjData& data) : data(data) {}

    // Takes the next line, without its line feed. False, with why, when it is malformed.
    bool Take(const char* p, const char* end) {
        ++line;
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) return true;
        const size_t rest = size_t(end - p);
        switch (*p) {
            case 'v':
                if (EndsToken(p + 1, end)) return Vertex(p + 1, end);
                if (p[1] == 't' && EndsToken(p + 2, end)) return Texcoord(p + 2, end);
                return true;
            case 'f':
                if (EndsToken(p + 1, end)) return Face(p + 1, end);
                return true;
            case 's':
                if (EndsToken(p + 1, end)) return Smoothing(p + 1, end);
                return true;
            case 'u':
                if (rest >= 6 && std::memcmp(p, "usemtl", 6) == 0 && EndsToken(p + 6, end))
                    return Material(p + 6, end);
                return true;
            default:
                return true;
        }
    }

    // Checks what only the whole file can tell.
    bool Finish() {
        for (const ForwardReference& ref : forward) {
            const char* what = nullptr;
            if (ref.vertex >= 0 && size_t(ref.vertex) >= data.positions.size())
                what = "a vertex";
            else if (ref.texcoord >= 0 && size_t(ref.texcoord) >= data.texcoords.size())
                what = "a texture coordinate";
            if (what) {
                line = ref.line;
                return Malformed("face " + std::to_string(ref.face) + " refers to " + what +
                                 " that does not exist");
            }
        }
        return true;
    }

    long line = 0;
    std::string why;

private:
    bool Malformed(const std::string& what) {
        why = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    static std::string Token(const char* p, const char* end) {
        const char* q = p;
        while (q < end && !IsBlank(*q)) ++q;
        return std::string(p, q);
    }

    // The next number of the line into value; found is false at the end of the line.
    bool Number(const char*& p, const char* end, float& value, bool& found) {
        while (p < end && IsBlank(*p)) ++p;
        found = p < end && *p != '#';
        if (!found) return true;
        const char* start = p;
        // Text from other programs may carry a plus sign, which from_chars does not take.
        if (*p == '+' && p + 1 < end && *(p + 1) != '-' && *(p + 1) != '+') ++p;
        const fast_float::from_chars_result r = fast_float::from_chars(p, end, value);
        if (r.ec != std::errc() || !EndsToken(r.ptr, end))
            return Malformed("\"" + Token(start, end) + "\" is not a number");
        if (!std::isfinite(value)) {
            const std::string token(start, r.ptr);
            const bool written = token.find_first_of("0123456789") != std::string::npos;
            return Malformed("\"" + token + "\"" +
                             (written ? " is out of the range of a float" : " is not finite"));
        }
        p = r.ptr;
        return true;
    }

    // Reads the line's numbers into xyz: at least least of them, any past three checked and
    // dropped; the ones not given are 0.
    bool Numbers(const char* p, const char* end, int least, const char* what, Point3& xyz) {
        float v[3] = {0, 0, 0};
        int count = 0;
        for (;;) {
            float value;
            bool found;
            if (!Number(p, end, value, found)) return false;
            if (!found) break;
            if (count < 3) v[count] = value;
            ++count;
        }
        if (count < least)
            return Malformed(std::string(what) + " needs " + std::to_string(least) +
                             (least == 1 ? " number" : " numbers"));
        xyz = Point3(v[0], v[1], v[2]);
        return true;
    }

    bool Vertex(const char* p, const char* end) {
        Point3 xyz;
        if (!Numbers(p, end, 3, "a vertex", xyz)) return false;
        data.positions.push_back(xyz);
        return true;
    }

    bool Texcoord(const char* p, const char* end) {
        Point3 uvw;
        if (!Numbers(p, end, 1, "a texture coordinate", uvw)) return false;
        data.texcoords.push_back(uvw);
        return true;
    }

    // An index of a corner: from 1 on, or counting back from -1 as the last one given so far.
    // Past the end may still be fine: Finish checks those.
    bool Index(const char*& p, const char* end, size_t given, const char* what, int& index) {
        int value = 0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec != std::errc() || value == 0) {
            const char* q = p;
            while (q < end && !IsBlank(*q) && *q != '/') ++q;
            return Malformed("\"" + std::string(p, q) + "\" is not a " + what + " index" +
                             (value == 0 && r.ec == std::errc() ? " (they count from 1)" : ""));
        }
        p = r.ptr;
        if (value > 0) {
            index = value - 1;
            return true;
        }
        if (size_t(-int64_t(value)) > given)
            return Malformed(std::string(what) + " index " + std::to_string(value) +
                             " goes back past the first one");
        index = int(int64_t(given) + value);
        return true;
    }

    bool Face(const char* p, const char* end) {
        const char* start = p;
        int degree = 0, farVertex = -1, farTexcoord = -1;
        for (;;) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end || *p == '#') break;
            const char* corner = p;
            int vertex, texcoord = -1, normal;
            if (!Index(p, end, data.positions.size(), "vertex", vertex)) return false;
            if (p < end && *p == '/') {
                ++p;
                if ((p == end || *p != '/') &&
                    !Index(p, end, data.texcoords.size(), "texture coordinate", texcoord))
                    return false;
                // Normals are not kept, but one given must be an index still.
                if (p < end && *p == '/' && !Index(++p, end, size_t(-1), "normal", normal))
                    return false;
            }
            if (!EndsToken(p, end))
                return Malformed("\"" + Token(corner, end) + "\" is not a face corner");
            const int withTexcoords = texcoord >= 0;
            if (texMode < 0) texMode = withTexcoords;
            if (texMode != withTexcoords)
                return Malformed(
                    "some face corners have texture coordinates and others do not");
            data.corners.push_back(vertex);
            if (withTexcoords) data.texCorners.push_back(texcoord);
            if (vertex > farVertex) farVertex = vertex;
            if (texcoord > farTexcoord) farTexcoord = texcoord;
            ++degree;
        }
        if (degree == 0) return Malformed("a face has no corners");
        if (degree < 3)
            return Malformed("a face has fewer than three corners: \"" +
                             std::string(start, end) + "\"");
        data.degrees.push_back(degree);
        data.materials.push_back(CurrentMaterial());
        data.smoothing.push_back(smoothing);
        if (size_t(farVertex) >= data.positions.size() ||
            (farTexcoord >= 0 && size_t(farTexcoord) >= data.texcoords.size()))
            forward.push_back({data.degrees.size(), line,
                               size_t(farVertex) >= data.positions.size() ? farVertex : -1,
                               size_t(farTexcoord) >= data.texcoords.size() ? farTexcoord : -1});
        return true;
    }

    bool Smoothing(const char* p, const char* end) {
        while (p < end && IsBlank(*p)) ++p;
        const std::string group = Token(p, end);
        unsigned int number = 0;
        if (!group.empty() && group != "off") {
            const std::from_chars_result r =
                std::from_chars(group.data(), group.data() + group.size(), number);
            if (r.ec != std::errc() || r.ptr != group.data() + group.size())
                return Malformed("\"" + group + "\" is not a smoothing group");
        }
        smoothing = SmoothingMask(number);
        return true;
    }

    bool Material(const char* p, const char* end) {
        while (p < end && IsBlank(*p)) ++p;
        while (end > p && IsBlank(*(end - 1))) --end;
        materialName.assign(p, end);
        material = -1;
        return true;
    }

    // Ids go to names as faces first use them, so a usemtl with no face after it takes none.
    int CurrentMaterial() {
        if (material < 0)
            material = materialIds.emplace(materialName, int(materialIds.size())).first->second;
        return material;
    }

    ObjData& data;
    std::vector<ForwardReference> forward;
    std::unordered_map<std::string, int> materialIds;
    std::string materialName;  // faces before any usemtl form a group of their own
    int material = -1;         // id of materialName, once a face has used it
    DWORD smoothing = 0;
    int texMode = -1;  // whether corners carry texture coordinates, once the first one tells
};

bool Fail(const std::string& path, const std::string& why, std::string& error) {
    error = path + ": " + why;
    return false;
}

std::string SystemReason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "there is no such file";
        case ERROR_PATH_NOT_FOUND:
            return "its folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        case ERROR_SHARING_VIOLATION:
            return "another program has it open";
    }
    return "system error " + std::to_string(code);
}

struct HandleCloser {
    void operator()(void* h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

bool ReadObjFile(const std::string& path, ObjData& data, std::string& error, bool progress) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(path, "cannot be read: it is a folder", error);
    HANDLE raw = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (raw == INVALID_HANDLE_VALUE)
        return Fail(path, "cannot be read: " + SystemReason(GetLastError()), error);
    const FileHandle file(raw);
    LARGE_INTEGER size{};
    GetFileSizeEx(raw, &size);
    std::unique_ptr<Progress> shown;
    if (progress && uint64_t(size.QuadPart) >= kProgressBytes)
        shown = std::make_unique<Progress>("reading " + path, uint64_t(size.QuadPart));

    ObjData out;
    ObjLines lines(out);
    std::vector<char> buffer(kBlockSize);
    size_t kept = 0;  // an unfinished line from the block before
    uint64_t read = 0;
    for (bool last = false; !last;) {
        if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
        DWORD got = 0;
        if (!ReadFile(raw, buffer.data() + kept, DWORD(buffer.size() - kept), &got, nullptr))
            return Fail(path, "cannot be read: " + SystemReason(GetLastError()), error);
        last = got == 0;
        const char* p = buffer.data();
        const char* end = p + kept + got;
        if (std::memchr(p + kept, '\0', got) ||
            (read == 0 && !LooksLikeText(p, got < 65536 ? got : 65536)))
            return Fail(path, "is not a text OBJ file", error);
        if (read == 0 && got >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        read += got;
        for (;;) {
            const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!feed) break;
            if (!lines.Take(p, feed)) return Fail(path, lines.why, error);
            p = feed + 1;
        }
        if (last && p < end && !lines.Take(p, end)) return Fail(path, lines.why, error);
        kept = size_t(end - p);
        std::memmove(buffer.data(), p, kept);
        if (shown) shown->Update(read);
    }
    if (!lines.Finish()) return Fail(path, lines.why, error);
    if (shown) shown->Finish();
    data = std::move(out);
    return true;
}
