#include "host/app/obj_lines.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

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

// The first byte c of [p, end), or end. The run-time library's memchr under wine goes a byte
// at a time, and every line is looked for twice; this goes eight bytes at a time.
const char* FindByte(const char* p, const char* end, char c) {
    const uint64_t pattern = 0x0101010101010101u * static_cast<unsigned char>(c);
    while (end - p >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const uint64_t x = bytes ^ pattern;
        // The top bit of each byte of x that is 0, exact up to the first (a borrow may mark
        // those above it).
        const uint64_t zeros = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
        if (zeros) return p + __builtin_ctzll(zeros) / 8;
        p += 8;
    }
    while (p < end && *p != c) ++p;
    return p;
}

// The plain digits at p, read eight bytes at a time: how many there are, 8 for eight or more,
// and for 1 to 7 their value. The eight bytes from p must be there to be read.
int LeadingDigits(const char* p, uint32_t& value) {
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    const uint64_t digits = bytes ^ 0x3030303030303030u;  // a digit's byte is now 0 to 9
    // The top bit of each byte that is no digit; a carry out of such a byte reaches only those
    // above it, past the first.
    const uint64_t stops = ((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u;
    const int count = stops ? __builtin_ctzll(stops) / 8 : 8;
    if (count > 0 && count < 8) {
        // The digits moved to the top of an eight-digit number, then combined in pairs.
        uint64_t v = digits << (8 * (8 - count));
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFu) * 0x000F424000000064u) +
             (((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
            32;
        value = uint32_t(v);
    }
    return count;
}

// std::from_chars for an int. An index is a few plain digits, read here eight bytes at a time
// when eight bytes of the text are there to be read (bytes past the line's end belong to the
// next line, and the line feed there stops the digits); anything else takes from_chars.
std::from_chars_result ParseInt(const char* p, const char* end, const char* textEnd, int& value) {
    if (textEnd - p >= 8) {
        uint32_t digits;
        const int count = LeadingDigits(p, digits);
        if (count > 0 && count < 8) {
            value = int(digits);
            return {p + count, std::errc()};
        }
    }
    return std::from_chars(p, end, value);
}

// A number as modelling programs write one, [-]digits[.digits] of at most 2^24 all told and
// ended as a token is, into value: a float of the digits divided by a power of ten, which is
// the nearest float to the number, as fast_float gives it. False, reading nothing, for any
// other text, which is left to fast_float.
bool QuickDecimal(const char*& p, const char* end, const char* textEnd, float& value) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (negative) ++q;
    uint32_t whole;
    const int wholeDigits = textEnd - q >= 8 ? LeadingDigits(q, whole) : 0;
    if (wholeDigits == 0 || wholeDigits == 8) return false;
    q += wholeDigits;
    uint64_t mantissa = whole;
    int decimals = 0;
    if (q < end && *q == '.') {
        ++q;
        if (textEnd - q < 8) return false;
        uint32_t fraction;
        decimals = LeadingDigits(q, fraction);
        if (decimals == 8) return false;
        if (decimals > 0) {
            mantissa = mantissa * uint64_t(kPowers[decimals]) + fraction;
            q += decimals;
        }
    }
    if (mantissa > (uint64_t(1) << 24) || !EndsToken(q, end)) return false;
    const float v = float(mantissa) / kPowers[decimals];
    value = negative ? -v : v;
    p = q;
    return true;
}

std::string Token(const char* p, const char* end) {
    const char* q = p;
    while (q < end && !IsBlank(*q)) ++q;
    return std::string(p, q);
}

class LineParser {
public:
    // textEnd: the end of the whole text, which may be read past a line's end.
    LineParser(ObjLines& out, const char* textEnd) : out(out), part(out.part), textEnd(textEnd) {}

    // Takes the next line, without its line feed. False when it is malformed.
    bool Take(const char* p, const char* end) {
        ++out.lines;
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) return true;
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
                if (end - p >= 6 && std::memcmp(p, "usemtl", 6) == 0 && EndsToken(p + 6, end))
                    return Material(p + 6, end);
                return true;
            default:
                return true;
        }
    }

private:
    bool Malformed(std::string what) {
        out.errorLine = out.lines;
        out.error = std::move(what);
        return false;
    }

    // The next number of the line into value; found is false at the end of the line.
    bool Number(const char*& p, const char* end, float& value, bool& found) {
        while (p < end && IsBlank(*p)) ++p;
        found = p < end && *p != '#';
        if (!found) return true;
        const char* start = p;
        // Text from other programs may carry a plus sign, which from_chars does not take.
        if (*p == '+' && p + 1 < end && p[1] != '-' && p[1] != '+') ++p;
        if (QuickDecimal(p, end, textEnd, value)) return true;
        const fast_float::from_chars_result r = fast_float::from_chars(p, end, value);
        if (r.ec != std::errc() || !EndsToken(r.ptr, end))
            return Malformed("\"" + Token(start, end) + "\" is not a number");
        if (!std::isfinite(value)) {
            const std::string token(start, r.ptr);
            const bool digits = token.find_first_of("0123456789") != std::string::npos;
            return Malformed("\"" + token + "\"" +
                             (digits ? " is out of the range of a float" : " is not finite"));
        }
        p = r.ptr;
        return true;
    }

    // The line's numbers into xyz: at least `least` of them, any past three checked and
    // dropped; those not given are 0.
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
        part.positions.push_back(xyz);
        return true;
    }

    bool Texcoord(const char* p, const char* end) {
        Point3 uvw;
        if (!Numbers(p, end, 1, "a texture coordinate", uvw)) return false;
        part.texcoords.push_back(uvw);
        return true;
    }

    // A corner's index: from 1 on, or from -1 back as the last one given so far, which here is
    // counted from the run's first (relative is then set).
    bool Index(const char*& p, const char* end, size_t given, const char* what, int& index,
               bool& relative) {
        int value = 0;
        const std::from_chars_result r = ParseInt(p, end, textEnd, value);
        if (r.ec != std::errc() || value == 0) return NotAnIndex(p, end, what, r.ec == std::errc());
        p = r.ptr;
        relative = value < 0;
        index = relative ? int(given) + value : value - 1;
        return true;
    }

    // Apart, so that the making of its message costs the index that is one nothing.
    [[gnu::noinline]] bool NotAnIndex(const char* p, const char* end, const char* what, bool zero) {
        const char* q = p;
        while (q < end && !IsBlank(*q) && *q != '/') ++q;
        return Malformed("\"" + std::string(p, q) + "\" is not a " + what + " index" +
                         (zero ? " (they count from 1)" : ""));
    }

    bool Face(const char* p, const char* end) {
        const char* start = p;
        int degree = 0;
        for (;;) {
            while (p < end && IsBlank(*p)) ++p;
            if (p == end || *p == '#') break;
            const char* corner = p;
            int vertex, texcoord = -1, normal;
            bool relative = false, texRelative = false, normalRelative;
            if (!Index(p, end, part.positions.size(), "vertex", vertex, relative)) return false;
            if (p < end && *p == '/') {
                ++p;
                if ((p == end || *p != '/') && !Index(p, end, part.texcoords.size(),
                                                      "texture coordinate", texcoord, texRelative))
                    return false;
                // Normals are not kept, but one given must be an index still.
                if (p < end && *p == '/' && !Index(++p, end, 0, "normal", normal, normalRelative))
                    return false;
            }
            if (!EndsToken(p, end))
                return Malformed("\"" + Token(corner, end) + "\" is not a face corner");
            const bool withTexcoord = texcoord >= 0 || texRelative;
            if (out.texMode < 0) {
                out.texMode = withTexcoord;
                out.texModeLine = out.lines;
            }
            if (out.texMode != int(withTexcoord))
                return Malformed("some face corners have texture coordinates and others do not");
            if (relative)
                out.relative.push_back({part.corners.size(), out.lines, false});
            else if (vertex > out.maxVertex)
                out.maxVertex = vertex;
            part.corners.push_back(vertex);
            if (withTexcoord) {
                if (texRelative)
                    out.relative.push_back({part.texCorners.size(), out.lines, true});
                else if (texcoord > out.maxTexcoord)
                    out.maxTexcoord = texcoord;
                part.texCorners.push_back(texcoord);
            }
            ++degree;
        }
        if (degree == 0) return Malformed("a face has no corners");
        if (degree < 3)
            return Malformed("a face has fewer than three corners: \"" + std::string(start, end) +
                             "\"");
        part.degrees.push_back(degree);
        part.materials.push_back(int(out.materialNames.size()));
        part.smoothing.push_back(out.setsSmoothing ? out.lastSmoothing : kInheritedSmoothing);
        out.faceLines.push_back(out.lines);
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
        out.setsSmoothing = true;
        out.lastSmoothing = SmoothingMask(number);
        return true;
    }

    bool Material(const char* p, const char* end) {
        while (p < end && IsBlank(*p)) ++p;
        while (end > p && IsBlank(end[-1])) --end;
        out.materialNames.emplace_back(p, end);
        return true;
    }

    ObjLines& out;
    ObjPart& part;
    const char* textEnd;
};

// Makes room for what the lines hold, so the lists grow once: growing a list many times over
// costs more than the parse itself. Faces are taken for quads, more corners grow the list;
// the room for texture coordinate corners costs no memory until it is used.
void MakeRoom(const char* p, const char* end, ObjLines& lines) {
    size_t positions = 0, texcoords = 0, faces = 0;
    while (p < end) {
        while (p < end && IsBlank(*p)) ++p;
        if (p + 1 < end) {
            if (p[0] == 'v' && IsBlank(p[1]))
                ++positions;
            else if (p[0] == 'v' && p[1] == 't')
                ++texcoords;
            else if (p[0] == 'f' && IsBlank(p[1]))
                ++faces;
        }
        const char* feed = FindByte(p, end, '\n');
        p = feed < end ? feed + 1 : end;
    }
    ObjPart& part = lines.part;
    part.positions.reserve(positions);
    part.texcoords.reserve(texcoords);
    part.degrees.reserve(faces);
    part.materials.reserve(faces);
    part.smoothing.reserve(faces);
    lines.faceLines.reserve(faces);
    part.corners.reserve(4 * faces);
    part.texCorners.reserve(4 * faces);
}

}  // namespace

void ParseObjLines(const char* p, const char* end, bool startsFile, ObjLines& lines) {
    if (FindByte(p, end, '\0') != end ||
        (startsFile && !LooksLikeText(p, std::min<size_t>(size_t(end - p), 65536)))) {
        lines.text = false;
        return;
    }
    if (startsFile && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    MakeRoom(p, end, lines);
    LineParser parser(lines, end);
    while (p < end) {
        const char* stop = FindByte(p, end, '\n');
        if (!parser.Take(p, stop)) return;
        p = stop + 1;
    }
}
