/*
 * Reads glTF 2.0 JSON or .glb bytes into a checked document and turns one scene of it into
 * triangles in the host's space. Parse screens the JSON itself, lets tinygltf build the model
 * through callbacks that control file access, then has Impl::Check test the ranges and links of
 * that model. Collect leans on those checks: it walks the scene's nodes and appends faces,
 * positions and channels to the layout's own vectors or to a caller's sink. Buffers are reached
 * through a table of spans, some of which may point into the caller's block, so the document then
 * shares ownership of that block.
 */
#include "gltffile/gltf_document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>

#include "gltffile/gltf_document_impl.h"
#include "gltffile/gltf_json.h"
#include "gltffile/tiny_gltf_config.h"

using nlohmann::json;
using namespace gltf_internal;

namespace {

// Required extensions that change nothing this reader takes from a file: materials, texture
// transforms, lights and image formats. Any other (compressed or quantized geometry above all)
// is refused by name.
bool ExtensionIsHarmless(const std::string& name) {
    // Each entry is compared as a prefix, so KHR_materials_ admits the whole family,
    // KHR_materials_unlit among them.
    static const char* const kPrefixes[] = {"KHR_materials_", "KHR_texture_transform",
                                            "KHR_lights_punctual", "KHR_texture_basisu",
                                            "EXT_texture_webp"};
    for (const char* prefix : kPrefixes)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

// Elements a document's claims may add up to, so that a small file cannot make the host
// allocate without bound.
constexpr uint64_t kMostEmptyElements = uint64_t(1) << 26;

// Reads one component as a double, which holds every value of these types exactly. The bytes may
// lie at any address, hence memcpy for the wider types. Normalized integers are divided by the
// largest value of their type, so an unsigned byte of 51 gives 0.2; 32-bit integers and floats
// ignore the flag.
double Component(const unsigned char* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? p[0] / 255.0 : p[0];
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const double v = static_cast<signed char>(p[0]);
            // Signed types reach one step further below zero than above: -128 / 127 is about
            // -1.008, which the clamp brings back to -1.
            return normalized ? std::max(v / 127.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.0 : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
    return 0;
}

// An empty list passes, which is how a node that leaves out part of its transform gets through
// CheckNodes.
bool AllFinite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Modes 4, 5 and 6 are glTF's triangle list, strip and fan. The library's unset value, -1, counts
// as a list, since that is the mode glTF assumes when a primitive names none.
bool IsTriangleMode(int mode) {
    return mode == 4 || mode == 5 || mode == 6 || mode == -1;
}

// What the file callbacks share through their user pointer during one load: the caller's reader,
// borrowed for that time, and the message for the first path refused.
struct LoadState {
    const GltfFileReader* reader = nullptr;
    std::string refused;
};

// Answers from the form of the path alone and never looks at a disk; whether the file can be had
// comes out in ReadCallback.
bool FileExistsCallback(const std::string& path, void* user) {
    auto* state = static_cast<LoadState*>(user);
    if (!GltfRelativeUriIsSafe(path)) {
        // The first refusal is the one reported, so later ones do not replace it.
        if (state->refused.empty())
            state->refused = "names \"" + path +
                             "\", which is no relative file path inside the document's folder";
        return false;
    }
    return true;
}

// Hands the path back unchanged, so that no home folder or environment variable written in a
// document is expanded.
std::string ExpandCallback(const std::string& path, void*) {
    return path;
}

// Passes a read on to the caller's reader, after testing the path again so that this callback does
// not depend on the other having run first. A missing or empty reader counts as a failed read, and
// the reader's own reason is handed to the library.
bool ReadCallback(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                  void* user) {
    auto* state = static_cast<LoadState*>(user);
    if (!GltfRelativeUriIsSafe(path) || !state->reader || !*state->reader) {
        if (err) *err = "not read";
        return false;
    }
    std::string why;
    if (!(*state->reader)(path, *out, why)) {
        if (err) *err = why;
        return false;
    }
    return true;
}

// The library's set of callbacks includes a writer; this one fails, so a load through them cannot
// create a file.
bool WriteCallback(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "this reader writes no file";
    return false;
}

// Reports success without decoding, so an image whose format or contents the library could not
// decode does not fail the load.
bool KeepImageBytes(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                    const unsigned char*, int, void*) {
    return true;
}

// The deepest a document's arrays and objects may nest. The JSON and glTF libraries copy,
// convert and write values one call per level: a few KiB nesting thousands of levels deep
// would overflow the stack.
constexpr size_t kDeepestNesting = 128;

// Whether JSON text nests arrays and objects deeper than `most` levels; brackets in strings
// do not count. Strings are passed over by memchr: data URIs are most of a large text file.
bool NestsDeeperThan(const char* text, size_t size, size_t most) {
    // One pass with a counter and no recursion, so the test itself cannot run out of stack on the
    // text it is there to refuse.
    size_t depth = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"') {
            // A string ends at the next quote after an even run of backslashes; the run stops
            // at the opening quote at the latest.
            for (;;) {
                const void* quote = std::memchr(text + i + 1, '"', size - i - 1);
                // An unclosed string swallows the rest of the text, so no later bracket could
                // count. The JSON parser is left to refuse it.
                if (!quote) return false;
                i = size_t(static_cast<const char*>(quote) - text);
                size_t slashes = 0;
                while (text[i - 1 - slashes] == '\\') ++slashes;
                // Backslashes pair off from the left: after two of them the quote closes the
                // string, after one or three it is escaped and the search goes on.
                if (slashes % 2 == 0) break;
            }
        } else if (c == '[' || c == '{') {
            // The limit itself is allowed: with most at 128, the 128th open bracket passes and the
            // 129th gives true.
            if (++depth > most) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is ignored by the condition above, as the
            // unsigned depth would otherwise wrap to a huge value.
            --depth;
        }
    }
    return false;
}

// The length of the JSON chunk of a .glb, which starts at byte 20, or false.
bool GlbJson(const unsigned char* bytes, size_t size, size_t& length, std::string& why) {
    // Copies the four bytes out, because the block may start at any address.
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    // Twenty bytes are the 12-byte file header and the 8-byte header of the first chunk, so the
    // words read below, the last at byte 16, all exist.
    if (size < 20) {
        why = "is too short for a binary glTF file";
        return false;
    }
    if (word(4) != 2) {
        why = "is binary glTF version " + std::to_string(word(4)) + ", not 2";
        return false;
    }
    // The announced size must match exactly: a file with bytes added at its end is refused just as
    // a truncated one is.
    if (word(8) != size) {
        why = "claims " + std::to_string(word(8)) + " bytes but has " + Str(size);
        return false;
    }
    length = word(12);
    // The constant is the text JSON read as a little-endian word. The subtraction cannot wrap, as
    // size is at least 20 here, and once the test passes 20 + length lies within the file.
    if (word(16) != 0x4E4F534Au || length > size - 20) {
        why = "has no whole JSON chunk first";
        return false;
    }
    // The library checks a second chunk's length without its 8-byte header and would copy
    // up to 8 bytes past the file.
    const size_t at = 20 + length;
    // Fewer than 8 bytes left cannot hold a chunk header and are let pass. Otherwise the chunk may
    // fill what follows its header: in a file of 100 bytes with 40 of JSON, at is 60 and the chunk
    // may hold 32 bytes at most.
    if (size - at >= 8 && word(at) > size - at - 8) {
        why = "has a binary chunk of " + std::to_string(word(at)) +
              " bytes that runs past the end of the file";
        return false;
    }
    return true;
}

// A .glb's binary chunk where the library finds it, after the JSON chunk of `length` bytes;
// null when the file has none whole.
const unsigned char* GlbBinary(const unsigned char* bytes, size_t size, size_t length,
                               size_t& binary) {
    const size_t at = 20 + length;
    if (size < at + 8) return nullptr;
    uint32_t chunk, type;
    std::memcpy(&chunk, bytes + at, 4);
    std::memcpy(&type, bytes + at + 4, 4);
    // The type is the text BIN and a zero byte. A chunk under 4 bytes, or of a length that is no
    // multiple of 4, gives null as well, so Parse then leaves its buffers to the library.
    if (type != 0x004E4942u || chunk < 4 || chunk % 4 || chunk > size - at - 8) return nullptr;
    binary = chunk;
    return bytes + at + 8;
}

// What the library is given, while it reads, in place of a buffer it would copy out of the
// binary chunk: three bytes of its own, so that it reads and checks the entry as it would
// the chunk's. An image in a buffer view is given as a file name, read by no one, so that
// the library takes no pointer into that buffer.
constexpr const char* kStandInUri = "data:application/octet-stream;base64,AAAA";
constexpr const char* kStandInImage = "in-place";

// Entries of a document swapped for stand-ins while the library reads it, and back after.
class StandIns {
public:
    StandIns() = default;
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
    ~StandIns() {
        // Runs however Parse leaves its try block, by return or by exception, so the document gets
        // its own entries back on failure too.
        for (auto& [entry, was] : swapped) entry->swap(was);
    }
    // After the swap standIn holds the original entry, which is stored with the address it belongs
    // to. That address must stay good until the destructor runs, so the array around the entry may
    // not grow or shrink meanwhile.
    void Swap(json& entry, json&& standIn) {
        entry.swap(standIn);
        swapped.emplace_back(&entry, std::move(standIn));
    }

private:
    std::vector<std::pair<json*, json>> swapped;
};

}  // namespace

// Judges the text of a path that is already percent-decoded. A colon could start a drive or a
// scheme, a zero byte would cut the name short in a C call, and a leading slash would make it
// absolute. It does not look at the disk.
bool GltfRelativeUriIsSafe(const std::string& path) {
    if (path.empty() || path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    // The bound is inclusive so that the part after the last slash is tested too; start then
    // becomes size + 1 and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Only a whole component of two dots is refused: a/../b is turned away, while a..b/c
        // passes. Both kinds of slash split components, as Windows accepts either.
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

GltfDocument::GltfDocument() : impl(new Impl) {}
GltfDocument::~GltfDocument() = default;

// Without an owner the bytes are known to last only for this call, so reading in place is off and
// the library's own copies of the buffers serve afterwards.
bool GltfDocument::Parse(const unsigned char* bytes, size_t size, const GltfFileReader& reader,
                         std::string& why) {
    return Parse(nullptr, bytes, size, reader, why);
}

// Fills the document from the bytes, or gives false with the reason in why. The JSON is parsed and
// screened here before the library sees it, because some faults must be caught before the library
// acts on them. Standard exceptions thrown on the way become a false return too.
bool GltfDocument::Parse(std::shared_ptr<const void> owner, const unsigned char* bytes, size_t size,
                         const GltfFileReader& reader, std::string& why) {
    try {
        // The limit also keeps the casts of size and length to unsigned, which the library's calls
        // need, free of loss.
        if (size > 0x7FFFFFFF) {
            why = "is larger than 2 GB, more than a glTF file can be read as";
            return false;
        }
        // Input of fewer than 4 bytes is taken for JSON text and fails in the parser.
        const bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
        const char* text = reinterpret_cast<const char*>(bytes);
        size_t length = size;
        if (binary) {
            // GlbJson narrows length from the whole file to its JSON chunk; the text then starts
            // after the 20 header bytes.
            if (!GlbJson(bytes, size, length, why)) return false;
            text += 20;
        }
        if (NestsDeeperThan(text, length, kDeepestNesting)) {
            why = "has JSON nested more than " + Str(kDeepestNesting) + " levels deep";
            return false;
        }
        if (!ParseJsonObject(text, length, impl->document)) {
            why = "is no glTF document: its JSON cannot be parsed";
            return false;
        }
        const json& doc = impl->document;
        const auto asset = doc.find("asset");
        // The version is judged by its first two characters, so 2.0 and 2.1 pass while 1.0 and 20
        // do not.
        if (asset == doc.end() || !asset->is_object() || !asset->contains("version") ||
            !(*asset)["version"].is_string() ||
            (*asset)["version"].get<std::string>().compare(0, 2, "2.") != 0) {
            why = "is no glTF 2.0 document (asset.version is not 2.x)";
            return false;
        }
        // The list of required extensions alone decides. One that is merely used may be ignored by
        // a reader, so it does not stop the load.
        const auto required = doc.find("extensionsRequired");
        if (required != doc.end() && required->is_array())
            for (const json& e : *required)
                if (e.is_string() && !ExtensionIsHarmless(e.get<std::string>())) {
                    why = "requires the extension " + e.get<std::string>() +
                          ", which this reader does not support";
                    return false;
                }
        // The library takes the first byte of every buffer it reads.
        const auto buffers = doc.find("buffers");
        if (buffers != doc.end() && buffers->is_array())
            for (size_t i = 0; i < buffers->size(); ++i) {
                const json& buffer = (*buffers)[i];
                // The comparison is between JSON numbers, so 0 and 0.0 are both caught.
                if (buffer.is_object() && buffer.contains("byteLength") &&
                    buffer["byteLength"].is_number() && buffer["byteLength"] == 0) {
                    why = "buffer " + Str(i) + " claims no bytes, where a buffer holds one or more";
                    return false;
                }
            }
        // Images in buffer views are handed to the library's image callback by a pointer it
        // takes without a bounds check: check them first.
        const auto images = doc.find("images");
        if (images != doc.end() && images->is_array()) {
            const json* views = doc.contains("bufferViews") ? &doc["bufferViews"] : nullptr;
            for (size_t i = 0; i < images->size(); ++i) {
                const json& image = (*images)[i];
                if (!image.is_object()) continue;
                // The name is decoded before it is tested, so that dots or slashes written as
                // percent codes are judged as what they stand for. A data: URI carries its bytes
                // itself and names no file.
                if (image.contains("uri") && image["uri"].is_string()) {
                    const std::string uri = image["uri"].get<std::string>();
                    if (uri.compare(0, 5, "data:") != 0 &&
                        !GltfRelativeUriIsSafe(PercentDecoded(uri))) {
                        why = "image " + Str(i) + " names \"" + uri +
                              "\", which is no relative file path inside the document's folder";
                        return false;
                    }
                }
                if (!image.contains("bufferView")) continue;
                const json& v = image["bufferView"];
                // Only unsigned integers pass, so negative and fractional numbers never reach the
                // conversions to uint64_t and size_t.
                if (!v.is_number_unsigned() || !views || !views->is_array() ||
                    v.get<uint64_t>() >= views->size()) {
                    why = "image " + Str(i) + " names no buffer view of the file";
                    return false;
                }
                const json& view = (*views)[v.get<size_t>()];
                const json* buffers = doc.contains("buffers") ? &doc["buffers"] : nullptr;
                if (!view.is_object() || !view.contains("buffer") ||
                    !view["buffer"].is_number_unsigned() || !buffers || !buffers->is_array() ||
                    view["buffer"].get<uint64_t>() >= buffers->size()) {
                    why = "image " + Str(i) + " is in a buffer view of no buffer";
                    return false;
                }
                const json& buffer = (*buffers)[view["buffer"].get<size_t>()];
                // A missing offset counts as 0, as glTF has it. An offset, length or buffer length
                // of any other kind than an unsigned integer counts as 0 too, and a buffer length
                // of 0 makes the test below refuse the image.
                const uint64_t offset =
                    view.contains("byteOffset") && view["byteOffset"].is_number_unsigned()
                        ? view["byteOffset"].get<uint64_t>()
                        : 0;
                const uint64_t length =
                    view.contains("byteLength") && view["byteLength"].is_number_unsigned()
                        ? view["byteLength"].get<uint64_t>()
                        : 0;
                const uint64_t bufferLength = buffer.is_object() && buffer.contains("byteLength") &&
                                                      buffer["byteLength"].is_number_unsigned()
                                                  ? buffer["byteLength"].get<uint64_t>()
                                                  : 0;
                // The offset is compared first so that the subtraction cannot wrap: in a buffer of
                // 100 bytes an offset of 90 leaves 10, and a length of 11 is refused. An offset
                // equal to the buffer's length is refused even for an empty view, as a pointer
                // there would name no byte.
                if (offset >= bufferLength || length > bufferLength - offset) {
                    why = "image " + Str(i) + " lies outside its buffer";
                    return false;
                }
            }
        }

        tinygltf::TinyGLTF loader;
        LoadState state;
        state.reader = &reader;
        loader.SetFsCallbacks(
            {&FileExistsCallback, &ExpandCallback, &ReadCallback, &WriteCallback, &state});
        loader.SetImageLoader(&KeepImageBytes, nullptr);
        loader.SetPreserveImageChannels(true);
        std::string err, warn;
        // The buffers the library would copy out of the binary chunk are read in place where
        // the bytes stay: only entries it would read without a fault, so that any it refuses
        // it still refuses in its own words.
        std::vector<std::pair<size_t, size_t>> placed;     // buffer, bytes
        std::vector<std::pair<size_t, int>> imagesPlaced;  // image, buffer view
        size_t binarySize = 0;
        const unsigned char* chunk =
            owner && binary ? GlbBinary(bytes, size, length, binarySize) : nullptr;
        // Declared ahead of parsed, so it is destroyed after it: the entries change back only when
        // nothing made for the load still uses them.
        StandIns standIns;
        json& document = impl->document;
        if (chunk && document.contains("buffers") && document["buffers"].is_array()) {
            json& buffers = document["buffers"];
            for (size_t i = 0; i < buffers.size(); ++i) {
                json& buffer = buffers[i];
                if (!buffer.is_object() || buffer.contains("uri") ||
                    !buffer.contains("byteLength") || !buffer["byteLength"].is_number_unsigned())
                    continue;
                const uint64_t claimed = buffer["byteLength"].get<uint64_t>();
                // A claim beyond the chunk is left for the library to refuse. With a chunk of 1000
                // bytes a buffer of 996 is read in place and one of 1004 is not.
                if (claimed == 0 || claimed > binarySize) continue;
                json standIn = buffer;
                // Four base64 characters give three bytes, and the entry's length has to agree
                // with its URI.
                standIn["byteLength"] = 3u;
                standIn["uri"] = kStandInUri;
                standIns.Swap(buffer, std::move(standIn));
                placed.emplace_back(i, size_t(claimed));
            }
        }
        if (!placed.empty() && document.contains("images") && document["images"].is_array()) {
            json& images = document["images"];
            for (size_t i = 0; i < images.size(); ++i) {
                json& image = images[i];
                // Checked above: a buffer view of the file, in a buffer of it.
                if (!image.is_object() || image.contains("uri") || !image.contains("bufferView"))
                    continue;
                json standIn = image;
                standIn.erase("bufferView");
                standIn["uri"] = kStandInImage;
                imagesPlaced.emplace_back(i, image["bufferView"].get<int>());
                standIns.Swap(image, std::move(standIn));
            }
        }
        const ParsedJson parsed(text, length, impl->document);
        const bool loaded = binary ? loader.LoadBinaryFromMemory(&impl->model, &err, &warn, bytes,
                                                                 static_cast<unsigned>(size), "",
                                                                 tinygltf::REQUIRE_VERSION)
                                   : loader.LoadASCIIFromString(&impl->model, &err, &warn, text,
                                                                static_cast<unsigned>(length), "",
                                                                tinygltf::REQUIRE_VERSION);
        // Looked at before the library's result, since a refused path has to stop the load even
        // where the library would carry on without the file, and this message says more than the
        // library's would.
        if (!state.refused.empty()) {
            why = state.refused;
            return false;
        }
        if (!loaded) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            // Only the first line of the library's text is kept. Trailing blanks and newlines go
            // first, so a text made of nothing else counts as no reason.
            const size_t line = err.find('\n');
            why = "is not a valid glTF file: " +
                  (err.empty() ? std::string("the library gave no reason") : err.substr(0, line));
            return false;
        }
        tinygltf::Model& model = impl->model;
        // One span per buffer, at first over the library's own copy. The spans point into the
        // model's vectors, so those may not be resized from here on without the span being set
        // anew.
        impl->bytes.clear();
        for (const tinygltf::Buffer& buffer : model.buffers)
            impl->bytes.emplace_back(buffer.data.data(), buffer.data.size());
        for (const auto& [i, claimed] : placed) {
            model.buffers[i].uri.clear();
            std::vector<unsigned char>().swap(model.buffers[i].data);
            impl->bytes[i] = {chunk, claimed};
        }
        for (const auto& [i, view] : imagesPlaced) {
            tinygltf::Image& image = model.images[i];
            const json& given = document["images"][i];
            image.uri.clear();
            image.bufferView = view;
            if (given.contains("mimeType") && given["mimeType"].is_string())
                image.mimeType = given["mimeType"].get<std::string>();
        }
        // Ownership is shared only when a span points into the caller's block; otherwise the
        // caller may let the block go after the call.
        if (!placed.empty()) impl->owner = std::move(owner);
        // Has to come after the spans are set, because buffer views are measured against them and
        // sparse indices are read through them.
        return impl->Check(why);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so that running out of memory is not
        // reported as a fault in the file's format.
        why = "is too large to be held in memory";
    } catch (const std::exception& e) {
        why = std::string("is not a valid glTF file: ") + e.what();
    }
    return false;
}

// Proves that every element of one accessor lies inside its buffer view, so that Dense, Rows,
// Floats and Indices can read without bounds tests of their own. The buffer views must have been
// checked before, since sparse indices are read from them here.
bool GltfDocument::Impl::CheckAccessor(size_t index, std::string& why) const {
    const tinygltf::Accessor& a = model.accessors[index];
    const std::string name = "accessor " + Str(index);
    ElementLayout layout;
    if (!Layout(a, layout)) {
        why = name + " has a component type or type glTF does not define";
        return false;
    }
    const uint64_t count = a.count;
    if (a.bufferView < 0) {
        // Without a view the elements are zeros and take no room in the file, so nothing but this
        // limit, 2^26 or 67,108,864, bounds the count.
        if (count > kMostEmptyElements) {
            why = name + " claims " + Str(count) + " elements without a buffer view";
            return false;
        }
    } else {
        if (size_t(a.bufferView) >= model.bufferViews.size()) {
            why = name + " names buffer view " + Str(a.bufferView) + ", which the file lacks";
            return false;
        }
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        // A stride of 0 means tightly packed elements, each starting where the last one ended.
        const uint64_t stride = v.byteStride ? v.byteStride : layout.Size();
        if (stride < layout.Size()) {
            why = name + " has elements of " + Str(layout.Size()) +
                  " bytes, more than the stride " + Str(stride) + " of its buffer view";
            return false;
        }
        if (a.byteOffset % layout.componentSize) {
            why = name + " is not aligned to its components";
            return false;
        }
        // The last element needs only its own size, not a whole stride. With 12-byte elements, a
        // stride of 16 and 44 bytes left, 3 elements fit, as 2 * 16 + 12 = 44; for 4 the division
        // refuses, since 3 is more than 44 / 16 = 2. Dividing first bounds count - 1, so the
        // product after it cannot overflow.
        if (count > 0 &&
            (a.byteOffset > v.byteLength || count - 1 > (v.byteLength - a.byteOffset) / stride ||
             (count - 1) * stride + layout.Size() > v.byteLength - a.byteOffset)) {
            why = name + " runs past the end of buffer view " + Str(a.bufferView);
            return false;
        }
    }
    if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        const uint64_t n = uint64_t(s.count);
        // The sign is tested on the original count, because a negative one has become a huge n.
        // With n no larger than count, the byte lengths worked out below cannot overflow.
        if (s.count <= 0 || n > count) {
            why = name + " has a sparse count that does not fit its " + Str(count) + " elements";
            return false;
        }
        size_t indexSize = 0;
        switch (s.indices.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                indexSize = 1;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                indexSize = 2;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                indexSize = 4;
                break;
            default:
                why = name + " has sparse indices that are no unsigned integers";
                return false;
        }
        // Indices and replacement values are both packed without a stride, so one product gives
        // the length of each and one loop can test the two.
        const struct {
            int view;
            uint64_t offset, bytes;
            const char* what;
        } parts[] = {
            {s.indices.bufferView, uint64_t(s.indices.byteOffset), n * indexSize, "sparse indices"},
            {s.values.bufferView, uint64_t(s.values.byteOffset), n * layout.Size(),
             "sparse values"}};
        for (const auto& part : parts) {
            if (part.view < 0 || size_t(part.view) >= model.bufferViews.size()) {
                why = name + " has " + part.what + " in no buffer view of the file";
                return false;
            }
            const tinygltf::BufferView& v = model.bufferViews[part.view];
            if (part.offset > v.byteLength || part.bytes > v.byteLength - part.offset) {
                why = name + " has " + part.what + " past the end of buffer view " + Str(part.view);
                return false;
            }
        }
        const tinygltf::BufferView& iv = model.bufferViews[s.indices.bufferView];
        const unsigned char* p = Bytes(iv.buffer) + iv.byteOffset + s.indices.byteOffset;
        // Every index is read now because Dense uses it as a place to write. The comparison in
        // doubles is exact, as an index has 32 bits at most.
        for (uint64_t i = 0; i < n; ++i) {
            const double at = Component(p + i * indexSize, s.indices.componentType, false);
            if (at >= double(count)) {
                why = name + " has a sparse index " + Str(size_t(at)) + " past its " + Str(count) +
                      " elements";
                return false;
            }
        }
    }
    return true;
}

// Proves that the nodes form trees, which is what lets Collect walk them without marking the ones
// it has seen: no walk can come back to a node above it. The meshes named and the lengths and
// values of the transforms are tested on the way.
bool GltfDocument::Impl::CheckNodes(std::string& why) const {
    const size_t n = model.nodes.size();
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const tinygltf::Node& node = model.nodes[i];
        const std::string name = "node " + Str(i);
        if (node.mesh >= 0 && size_t(node.mesh) >= model.meshes.size()) {
            why = name + " names mesh " + Str(node.mesh) + ", which the file lacks";
            return false;
        }
        // An empty list means that the file left this part of the transform out; any other length
        // than the expected one is refused before a transform is built from it.
        if ((!node.matrix.empty() && node.matrix.size() != 16) ||
            (!node.scale.empty() && node.scale.size() != 3) ||
            (!node.rotation.empty() && node.rotation.size() != 4) ||
            (!node.translation.empty() && node.translation.size() != 3)) {
            why = name + " has a transform of the wrong number of values";
            return false;
        }
        if (!AllFinite(node.matrix) || !AllFinite(node.scale) || !AllFinite(node.rotation) ||
            !AllFinite(node.translation)) {
            why = name + " has a transform that is not finite";
            return false;
        }
        for (int child : node.children) {
            if (child < 0 || size_t(child) >= n) {
                why = name + " names child " + std::to_string(child) + ", which the file lacks";
                return false;
            }
            // Also catches a child listed twice by one node. A node that lists itself gets itself
            // as parent here and is found by the walk below.
            if (parent[child] >= 0) {
                why = "node " + std::to_string(child) + " is a child twice (of node " +
                      std::to_string(parent[child]) + " and node " + Str(i) +
                      "): the node graph is no tree";
                return false;
            }
            parent[child] = static_cast<int>(i);
        }
    }
    // With one parent each, a node whose chain of parents does not end is in a cycle.
    std::vector<char> state(n, 0);  // 1 on the current walk, 2 known to end at a root
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> walk;
        // Climbs from node to parent until it meets a root or a node already settled. If 0 and 1
        // are each other's parent, the walk marks 0, then 1, and meets 0 again with state 1. Each
        // node is walked once only, so a long chain does not cost its length again for every node
        // on it.
        for (size_t at = i; state[at] != 2;) {
            if (state[at] == 1) {
                why = "node " + Str(at) + " is its own ancestor: the node graph has a cycle";
                return false;
            }
            state[at] = 1;
            walk.push_back(at);
            if (parent[at] < 0) break;
            at = size_t(parent[at]);
        }
        for (size_t w : walk) state[w] = 2;
    }
    for (size_t s = 0; s < model.scenes.size(); ++s)
        for (int root : model.scenes[s].nodes) {
            if (root < 0 || size_t(root) >= n) {
                why = "scene " + Str(s) + " names node " + std::to_string(root) +
                      ", which the file lacks";
                return false;
            }
            // A child listed as a root would be drawn twice, once beneath its parent and once with
            // its own transform alone.
            if (parent[root] >= 0) {
                why = "scene " + Str(s) + " names node " + std::to_string(root) +
                      " as a root, but it is a child of node " + std::to_string(parent[root]);
                return false;
            }
        }
    // A negative number means that the file names no default, and Collect then takes the first
    // scene.
    if (model.defaultScene >= 0 && size_t(model.defaultScene) >= model.scenes.size()) {
        why = "names scene " + std::to_string(model.defaultScene) + ", which the file lacks";
        return false;
    }
    return true;
}

// The order matters: accessors are checked through buffer views, primitives against the accessors,
// and nodes against the meshes. Each step may use what the ones before it have proved.
bool GltfDocument::Impl::Check(std::string& why) const {
    for (size_t i = 0; i < model.bufferViews.size(); ++i) {
        const tinygltf::BufferView& v = model.bufferViews[i];
        if (v.buffer < 0 || size_t(v.buffer) >= model.buffers.size()) {
            why = "buffer view " + Str(i) + " names buffer " + std::to_string(v.buffer) +
                  ", which the file lacks";
            return false;
        }
        const size_t size = Size(v.buffer);
        if (v.byteOffset > size || v.byteLength > size - v.byteOffset) {
            why = "buffer view " + Str(i) + " runs past the end of buffer " + Str(v.buffer) + " (" +
                  Str(size) + " bytes)";
            return false;
        }
    }
    for (size_t i = 0; i < model.accessors.size(); ++i)
        if (!CheckAccessor(i, why)) return false;
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        for (size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
            const tinygltf::Primitive& prim = model.meshes[m].primitives[p];
            const std::string name = "mesh " + Str(m) + " primitive " + Str(p);
            // A negative material or index accessor means none and passes. Collect then uses
            // material 0, or takes the vertices in their order.
            if (prim.material >= 0 && size_t(prim.material) >= model.materials.size()) {
                why = name + " names material " + std::to_string(prim.material) +
                      ", which the file lacks";
                return false;
            }
            if (prim.material > 0xFFFF) {
                why = name + " names material " + std::to_string(prim.material) +
                      ", above the host's 65535 material ids";
                return false;
            }
            if (prim.indices >= 0 && size_t(prim.indices) >= model.accessors.size()) {
                why = name + " names index accessor " + std::to_string(prim.indices) +
                      ", which the file lacks";
                return false;
            }
            // Tests just that the accessors exist. Their types and counts wait for Collect, so a
            // fault of that kind in a mesh the scene does not use is no reason to refuse the file.
            auto checkSet = [&](const std::map<std::string, int>& set) {
                for (const auto& [attribute, accessor] : set)
                    if (accessor < 0 || size_t(accessor) >= model.accessors.size()) {
                        why = name + " names accessor " + std::to_string(accessor) + " for " +
                              attribute + ", which the file lacks";
                        return false;
                    }
                return true;
            };
            if (!checkSet(prim.attributes)) return false;
            for (const auto& target : prim.targets)
                if (!checkSet(target)) return false;
        }
    }
    return CheckNodes(why);
}

// Gives the accessor's elements packed one after another with the sparse replacements put in. It
// makes no tests and relies on CheckAccessor having passed.
std::vector<unsigned char> GltfDocument::Impl::Dense(const tinygltf::Accessor& a) const {
    ElementLayout layout;
    Layout(a, layout);
    const size_t size = layout.Size();
    // Starts as zeros, which is what an accessor without a buffer view holds until sparse values
    // replace some of them.
    std::vector<unsigned char> out(a.count * size);
    if (a.bufferView >= 0) {
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : size;
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * size], p + i * stride, size);
    }
    if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        const tinygltf::BufferView& iv = model.bufferViews[s.indices.bufferView];
        const tinygltf::BufferView& vv = model.bufferViews[s.values.bufferView];
        const unsigned char* ip = Bytes(iv.buffer) + iv.byteOffset + s.indices.byteOffset;
        const unsigned char* vp = Bytes(vv.buffer) + vv.byteOffset + s.values.byteOffset;
        // CheckAccessor refuses other index types, so what is left for the last case is the 32-bit
        // one.
        const size_t indexSize =
            s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
            : s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                                                                : 4;
        for (size_t i = 0; i < size_t(s.count); ++i) {
            const size_t at = size_t(Component(ip + i * indexSize, s.indices.componentType, false));
            // With elements of 12 bytes, index 5 writes bytes 60 to 71. If an index comes twice,
            // the later value stands.
            std::memcpy(&out[at * size], vp + i * size, size);
        }
    }
    return out;
}

// Points at the first element where it lies in the buffer and sets the stride, or gives null when
// the buffer alone does not hold the values: for sparse accessors and those without a view. The
// type is not looked at, so callers must test it, and the address may be unaligned, so they read
// with memcpy.
const unsigned char* GltfDocument::Impl::Rows(int index, size_t& stride) const {
    const tinygltf::Accessor& a = model.accessors[index];
    if (a.sparse.isSparse || a.bufferView < 0) return nullptr;
    ElementLayout layout;
    Layout(a, layout);
    const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
    stride = v.byteStride ? v.byteStride : layout.Size();
    return Bytes(v.buffer) + v.byteOffset + a.byteOffset;
}

// Gives want floats for each element: missing components become 0 and surplus ones are dropped, so
// two components asked for as three give u, v, 0. False, with the accessor named in what, when a
// number is not finite.
bool GltfDocument::Impl::Floats(int index, size_t want, std::vector<float>& out,
                                std::string& what) const {
    const tinygltf::Accessor& a = model.accessors[index];
    ElementLayout layout;
    Layout(a, layout);
    out.assign(a.count * want, 0.0f);
    const size_t n = std::min(want, layout.components);
    auto notFinite = [&] {
        what = "accessor " + std::to_string(index) + " holds a number that is not finite";
        return false;
    };
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && !a.sparse.isSparse &&
        a.bufferView >= 0) {
        // Floats as they are, straight from the buffer.
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : layout.Size();
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        bool finite = true;
        for (size_t i = 0; i < a.count; ++i) {
            float* to = &out[i * want];
            std::memcpy(to, p + i * stride, n * sizeof(float));
            for (size_t c = 0; c < n; ++c) finite &= std::isfinite(to[c]);
        }
        return finite || notFinite();
    }
    // Integers, sparse accessors and those without a view come this way, and normalized integers
    // are scaled by Component.
    const std::vector<unsigned char> bytes = Dense(a);
    for (size_t i = 0; i < a.count; ++i)
        for (size_t c = 0; c < n; ++c) {
            const double v = Component(&bytes[i * layout.Size() + c * layout.componentSize],
                                       a.componentType, a.normalized);
            if (!std::isfinite(v)) return notFinite();
            out[i * want + c] = float(v);
        }
    return true;
}

// Gives the primitive's vertex indices, each one proved to be below vertices. Without an index
// accessor these are 0, 1, 2 and so on.
bool GltfDocument::Impl::Indices(const tinygltf::Primitive& p, size_t vertices,
                                 std::vector<uint32_t>& out, std::string& why) const {
    out.clear();
    if (p.indices < 0) {
        out.resize(vertices);
        for (size_t i = 0; i < vertices; ++i) out[i] = static_cast<uint32_t>(i);
        return true;
    }
    const tinygltf::Accessor& a = model.accessors[p.indices];
    if (a.type != TINYGLTF_TYPE_SCALAR ||
        (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
        why = "index accessor " + std::to_string(p.indices) + " holds no unsigned integers";
        return false;
    }
    ElementLayout layout;
    Layout(a, layout);
    out.resize(a.count);
    if (!a.sparse.isSparse && a.bufferView >= 0 &&
        a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        const tinygltf::BufferView& v = model.bufferViews[a.bufferView];
        const size_t stride = v.byteStride ? v.byteStride : 4;
        const unsigned char* p = Bytes(v.buffer) + v.byteOffset + a.byteOffset;
        uint32_t most = 0;
        for (size_t i = 0; i < a.count; ++i) {
            std::memcpy(&out[i], p + i * stride, 4);
            most = std::max(most, out[i]);
        }
        // A count of 0 has its own test because most is then 0, which would fail for a primitive
        // of no vertices. When an index is too large the code goes on to the slower loop, which
        // finds the first such index and names it.
        if (a.count == 0 || most < vertices) return true;
    }
    const std::vector<unsigned char> bytes = Dense(a);
    for (size_t i = 0; i < a.count; ++i) {
        const double v = Component(&bytes[i * layout.Size()], a.componentType, false);
        if (v >= double(vertices)) {
            why = "index accessor " + std::to_string(p.indices) + " names vertex " +
                  Str(size_t(v)) + " of " + Str(vertices);
            return false;
        }
        out[i] = static_cast<uint32_t>(v);
    }
    return true;
}

namespace {

// The triangles of a list of primitive indices in the given mode.
void TrianglesOf(int mode, const std::vector<uint32_t>& in, std::vector<uint32_t>& out) {
    out.clear();
    if (mode == 5) {
        // Each index from the third on makes a triangle with the two before it. Odd ones take
        // those two in reverse so that all face the same way: 0 1 2 3 gives 0 1 2 and then 2 1 3.
        for (size_t i = 2; i < in.size(); ++i) {
            const bool odd = (i % 2) != 0;
            out.insert(out.end(), {in[i - 2 + odd], in[i - 1 - odd], in[i]});
        }
    } else if (mode == 6) {
        // All triangles of a fan share the first index: 0 1 2 3 gives 0 1 2 and 0 2 3.
        for (size_t i = 2; i < in.size(); ++i) out.insert(out.end(), {in[0], in[i - 1], in[i]});
    } else {
        // One or two indices left over at the end make no triangle: of 8 indices 6 are kept.
        out.assign(in.begin(), in.begin() + (in.size() / 3) * 3);
    }
}

// Appends `faces` faces of one material, make(t, corner, most) writing face t's three vertices
// and raising most to the largest index it read: into the layout's corners, or in runs into
// the sink's faces, which may make them side by side. Gives the largest index read.
template <class Make>
uint32_t PutFaces(GltfTriangles& out, GltfVertexSink* sink, size_t faces, int material,
                  Make&& make) {
    uint32_t most = 0;
    if (!sink) {
        const size_t first = out.corners.size();
        // Resized before the pointer is taken, as growing may move the vector.
        out.corners.resize(first + 3 * faces);
        uint32_t* corner = out.corners.data() + first;
        for (size_t t = 0; t < faces; ++t, corner += 3) make(t, corner, most);
        out.materials.resize(out.materials.size() + faces, material);
    } else {
        // Runs may go on several threads at once, so each gathers its largest index in mine and
        // merges it here a single time. ForEachRun must not return before all runs have ended,
        // since they use this function's locals.
        std::atomic<uint32_t> seen{0};
        const size_t base = out.faces;
        sink->ForEachRun(faces, [&](size_t first, size_t last) {
            // Faces pass through a buffer on the stack, 3 * 1024 indices or 12 KiB: a run of 2500
            // faces goes to the sink as 1024, 1024 and 452.
            constexpr size_t kRun = 1024;
            uint32_t run[3 * kRun];
            uint32_t mine = 0;
            for (size_t from = first; from < last; from += kRun) {
                const size_t n = std::min(kRun, last - from);
                for (size_t t = 0; t < n; ++t) make(from + t, run + 3 * t, mine);
                sink->Faces(base + from, run, n, material);
            }
            // Raises seen to mine unless another run has stored as much or more. A failed exchange
            // loads the current value into was, and the comparison is made again.
            for (uint32_t was = seen.load();
                 was < mine && !seen.compare_exchange_weak(was, mine);) {
            }
        });
        most = seen.load();
    }
    // Raised only after the runs are done, so that base held for all of them. The count is kept
    // with or without a sink.
    out.faces += faces;
    return most;
}

// Takes back the last `faces` faces PutFaces appended.
void DropFaces(GltfTriangles& out, GltfVertexSink* sink, size_t faces) {
    // Faces given to a sink are not called back. Lowering the count makes the next PutFaces start
    // at the same base and write over them, so a sink must accept the same face number twice.
    if (!sink) {
        out.corners.resize(out.corners.size() - 3 * faces);
        out.materials.resize(out.materials.size() - faces);
    }
    out.faces -= faces;
}

}  // namespace

// With no sink, corners, materials, positions and channels all end in the vectors of out.
bool GltfDocument::Triangles(GltfTriangles& out, std::string& why) const {
    return Collect(out, nullptr, why);
}

// Vertex data goes to the sink's arrays and out keeps the counts and pieces, along with the
// corners and materials if the sink does not take faces.
bool GltfDocument::Triangles(GltfTriangles& out, GltfVertexSink& sink, std::string& why) const {
    return Collect(out, &sink, why);
}

// With a sink the scene is walked twice, first to count and then to fill. A refusal can leave out
// partly filled, and the sink too, so callers must go by the return value.
bool GltfDocument::Collect(GltfTriangles& out, GltfVertexSink* sink, std::string& why) const {
    const tinygltf::Model& model = impl->model;
    out = GltfTriangles();
    // A document without scenes is no fault: it succeeds with no triangles.
    if (model.scenes.empty()) return true;
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (int c = 0; c < kGltfChannels; ++c) names.push_back(AttributeOf(c));
        return names;
    }();
    try {
        struct Item {
            int node;
            Transform world;
        };
        // A stack of its own rather than recursion, because a chain of nodes can be as long as the
        // file makes it; the limit on JSON nesting does not bound it. Roots and children are
        // pushed in reverse, so they come off in the file's order.
        std::vector<Item> stack;
        const auto& roots = model.scenes[scene].nodes;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.push_back({*it, Transform()});
        // With a sink, the counts come first, so that its arrays and the corners are made
        // once. What cannot be used is left to the checks below, which name what is wrong; a
        // scene past the limit goes to them without the sink.
        bool named[kGltfChannels] = {};
        if (sink) {
            uint64_t vertices = 0, faces = 0;
            std::vector<int> nodes(roots.rbegin(), roots.rend());
            while (!nodes.empty()) {
                const tinygltf::Node& node = model.nodes[nodes.back()];
                nodes.pop_back();
                nodes.insert(nodes.end(), node.children.rbegin(), node.children.rend());
                if (node.mesh < 0) continue;
                for (const tinygltf::Primitive& prim : model.meshes[node.mesh].primitives) {
                    const auto position = prim.attributes.find("POSITION");
                    if (!IsTriangleMode(prim.mode) || position == prim.attributes.end()) continue;
                    const uint64_t count = model.accessors[position->second].count;
                    const uint64_t listed =
                        prim.indices >= 0 ? model.accessors[prim.indices].count : count;
                    vertices += count;
                    // A strip or fan of n indices makes n - 2 triangles and a list n / 3, so 8
                    // indices give 6 or 2. The test for more than 2 keeps the unsigned subtraction
                    // from wrapping.
                    faces += prim.mode == 5 || prim.mode == 6 ? (listed > 2 ? listed - 2 : 0)
                                                              : listed / 3;
                    // One primitive with the attribute is enough to mark the channel for the whole
                    // scene; the primitives that lack it are given zeros later.
                    for (int ch = 0; ch < kGltfChannels; ++ch)
                        named[ch] = named[ch] || prim.attributes.count(kNames[ch]) != 0;
                }
            }
            if (vertices > limit || faces > limit) {
                sink = nullptr;
            } else {
                if (!sink->Reserve(size_t(vertices), named, why)) return false;
                if (sink->TakesFaces()) {
                    if (!sink->ReserveFaces(size_t(faces), why)) return false;
                } else {
                    // Reserved and not resized, as PutFaces appends to both vectors.
                    out.corners.reserve(size_t(faces) * 3);
                    out.materials.reserve(size_t(faces));
                }
            }
        }
        // Faces go to the sink when it takes them.
        GltfVertexSink* const faceSink = sink && sink->TakesFaces() ? sink : nullptr;
        // Conversion into the sink's arrays goes in the runs it makes.
        auto each = [&sink](size_t count, const std::function<void(size_t, size_t)>& work) {
            // Work handed to this must bear being run on several ranges at once: the closures
            // below write only inside their own range and share nothing but atomic flags.
            if (sink)
                sink->ForEachRun(count, work);
            else
                work(0, count);
        };
        std::vector<float> positions, values;
        std::vector<uint32_t> listed, triangles;
        uint64_t totalVertices = 0, totalFaces = 0;
        while (!stack.empty()) {
            // Copied before the pop, since pushing the children may reuse or move its storage.
            const Item item = stack.back();
            stack.pop_back();
            const tinygltf::Node& node = model.nodes[item.node];
            const Transform world = item.world.Then(LocalTransform(node));
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                stack.push_back({*it, world});
            // Comes after the children are pushed, so that a node without a mesh still hands its
            // transform down.
            if (node.mesh < 0) continue;
            // A transform with a negative determinant turns triangles inside out. Such pieces get
            // their second and third corners exchanged: under a scale of -1, 1, 1 the triangle 0 1
            // 2 is written as 0 2 1.
            const bool mirrored = world.Determinant3() < 0;
            const tinygltf::Mesh& mesh = model.meshes[node.mesh];
            for (size_t p = 0; p < mesh.primitives.size(); ++p) {
                const tinygltf::Primitive& prim = mesh.primitives[p];
                // Points and lines are passed over without a fault.
                if (!IsTriangleMode(prim.mode)) continue;
                const std::string name =
                    "mesh " + std::to_string(node.mesh) + " primitive " + std::to_string(p);
                const auto position = prim.attributes.find("POSITION");
                if (position == prim.attributes.end()) {
                    why = name + " has no POSITION";
                    return false;
                }
                const tinygltf::Accessor& pa = model.accessors[position->second];
                if (pa.type != TINYGLTF_TYPE_VEC3 ||
                    pa.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    why = name + " has a POSITION that is no three floats";
                    return false;
                }
                const size_t count = pa.count;
                const uint64_t claimed =
                    prim.indices >= 0 ? model.accessors[prim.indices].count : count;
                // Comparing with what is left of the limit avoids an overflowing sum, and the
                // totals never exceed the limit, so the subtraction cannot wrap. The index count
                // stands in for the faces: no mode makes more faces than it has indices.
                if (count > limit - totalVertices || claimed > limit - totalFaces) {
                    why = "holds more triangles or vertices than the host can hold";
                    return false;
                }
                // Attributes are held to the same count even when no channel takes them; for those
                // that are converted, the loops below use one vertex number for positions and
                // channels alike.
                for (const auto& [attribute, accessor] : prim.attributes)
                    if (model.accessors[accessor].count != count) {
                        why = name + " has " + std::to_string(model.accessors[accessor].count) +
                              " " + attribute + " values for " + Str(count) + " vertices";
                        return false;
                    }
                for (size_t t = 0; t < prim.targets.size(); ++t)
                    for (const auto& [attribute, accessor] : prim.targets[t])
                        if (model.accessors[accessor].count != count) {
                            why = name + " has " + std::to_string(model.accessors[accessor].count) +
                                  " values of morph target " + Str(t) + " " + attribute + " for " +
                                  Str(count) + " vertices";
                            return false;
                        }
                // Corners are numbered across the whole scene: after pieces with 100 vertices in
                // all, index 5 of the next primitive becomes 105.
                const uint32_t base = static_cast<uint32_t>(out.vertices);
                const size_t firstFace = out.faces;
                const int material = prim.material < 0 ? 0 : prim.material;
                size_t faces = 0;
                // A list of 32-bit indices goes straight from the buffer to the corners; any
                // other, or one with an index past the vertices, through Indices.
                size_t stride = 0;
                const unsigned char* rows = prim.mode == 4 && prim.indices >= 0
                                                ? impl->Rows(prim.indices, stride)
                                                : nullptr;
                const tinygltf::Accessor* ia =
                    prim.indices >= 0 ? &model.accessors[prim.indices] : nullptr;
                // Rows does not look at types, so it is done here. A list of shorter integers, or
                // a wrongly typed one, goes to Indices, which converts or refuses it.
                if (rows && (ia->type != TINYGLTF_TYPE_SCALAR ||
                             ia->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
                    rows = nullptr;
                bool made = false;
                if (rows) {
                    // One pass: the corners are made while the indices are checked.
                    faces = ia->count / 3;
                    // Which of the triangle's indices come second and third; mirrored pieces
                    // exchange them.
                    const int b = mirrored ? 2 : 1, c = mirrored ? 1 : 2;
                    uint32_t most = PutFaces(
                        out, faceSink, faces, material,
                        [&](size_t t, uint32_t* corner, uint32_t& seen) {
                            uint32_t tri[3];
                            for (int k = 0; k < 3; ++k)
                                std::memcpy(&tri[k], rows + (3 * t + k) * stride, 4);
                            seen = std::max(seen, std::max(tri[0], std::max(tri[1], tri[2])));
                            corner[0] = base + tri[0];
                            corner[1] = base + tri[b];
                            corner[2] = base + tri[c];
                        });
                    // Indices beyond the last whole triangle make no face but must still name
                    // vertices, just as they must when read through Indices.
                    for (size_t i = 3 * faces; i < ia->count; ++i) {
                        uint32_t index;
                        std::memcpy(&index, rows + i * stride, 4);
                        most = std::max(most, index);
                    }
                    // If an index was too large, the faces just made are taken back and the
                    // general path below runs instead. It meets the same index and gives the
                    // refusal its words.
                    made = ia->count == 0 || most < count;
                    if (!made) DropFaces(out, faceSink, faces);
                }
                if (!made && prim.mode == 4 && prim.indices < 0) {
                    faces = count / 3;
                    PutFaces(out, faceSink, faces, material,
                             [&](size_t t, uint32_t* corner, uint32_t&) {
                                 // Without indices face t takes the vertices 3t, 3t + 1 and 3t +
                                 // 2. With base 100, face 2 is 106, 107, 108, or 106, 108, 107
                                 // when mirrored.
                                 const uint32_t at = base + static_cast<uint32_t>(3 * t);
                                 corner[0] = at;
                                 corner[1] = at + (mirrored ? 2 : 1);
                                 corner[2] = at + (mirrored ? 1 : 2);
                             });
                } else if (!made) {
                    if (!impl->Indices(prim, count, listed, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    if (prim.mode == 5 || prim.mode == 6) {
                        TrianglesOf(prim.mode, listed, triangles);
                    } else {
                        listed.resize(listed.size() / 3 * 3);
                        // Exchanging the vectors saves a copy, and both keep their storage for the
                        // next primitive.
                        triangles.swap(listed);
                    }
                    faces = triangles.size() / 3;
                    PutFaces(out, faceSink, faces, material,
                             [&](size_t t, uint32_t* corner, uint32_t&) {
                                 corner[0] = base + triangles[3 * t];
                                 corner[1] = base + triangles[3 * t + (mirrored ? 2 : 1)];
                                 corner[2] = base + triangles[3 * t + (mirrored ? 1 : 2)];
                             });
                }
                totalVertices += count;
                totalFaces += faces;
                GltfPiece piece;
                piece.node = item.node;
                piece.mesh = node.mesh;
                piece.primitive = static_cast<int>(p);
                // Equal to base above, because out.vertices is not raised until the whole
                // primitive is done.
                piece.firstVertex = out.vertices;
                piece.vertices = count;
                piece.firstFace = firstFace;
                piece.faces = faces;
                piece.mirrored = mirrored;
                float* host;
                if (sink) {
                    // A sink may give no array for positions. Reading, placing and testing them is
                    // then skipped for this piece.
                    host = sink->Positions();
                    if (host) host += 3 * piece.firstVertex;
                } else {
                    out.positions.resize(out.positions.size() + 3 * count);
                    // Pointers, not elements: a primitive may have no vertices.
                    host = out.positions.data() + 3 * piece.firstVertex;
                }
                // Floats in place are read where they are; any other kind through Floats.
                rows = host ? impl->Rows(position->second, stride) : nullptr;
                // Two faults are kept apart: given falls when a number in the file is not finite,
                // finite when a placed vertex is not.
                bool given = true;
                if (host && !rows) {
                    if (!impl->Floats(position->second, 3, positions, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    rows = reinterpret_cast<const unsigned char*>(positions.data());
                    stride = 3 * sizeof(float);
                }
                const double* m = world.m;
                bool finite = true;
                if (host) {
                    // Every vertex is placed before any fault is named, so runs side by side
                    // find the same faults as one.
                    std::atomic<bool> allGiven{true}, allFinite{true};
                    each(count, [&](size_t first, size_t last) {
                        bool g = true, h = true;
                        float* to = host + 3 * first;
                        for (size_t i = first; i < last; ++i, to += 3) {
                            float f[3];
                            std::memcpy(f, rows + i * stride, sizeof f);
                            g &= std::isfinite(f[0]) && std::isfinite(f[1]) && std::isfinite(f[2]);
                            PlaceInHost(m, rows + i * stride, to);
                            // Finite numbers can still overflow a float once a node's transform
                            // has scaled them, so the placed result gets a test of its own.
                            h &= std::isfinite(to[0]) && std::isfinite(to[1]) &&
                                 std::isfinite(to[2]);
                        }
                        if (!g) allGiven = false;
                        if (!h) allFinite = false;
                    });
                    given = allGiven;
                    finite = allFinite;
                }
                // Floats is run here only to word the reason: it meets the same number and names
                // the accessor.
                if (!given && !impl->Floats(position->second, 3, positions, why)) {
                    why = name + ": " + why;
                    return false;
                }
                if (!finite) {
                    why = name + ": a vertex placed by node " + std::to_string(item.node) +
                          " is not finite";
                    return false;
                }
                for (int ch = 0; ch < kGltfChannels; ++ch) {
                    auto& values3 = out.channels[ch];
                    const auto at = prim.attributes.find(kNames[ch]);
                    // The scene has this channel but the sink offers no array for it, so its
                    // values are neither checked nor converted.
                    if (sink && named[ch] && !sink->Channel(ch)) continue;
                    // A piece without the attribute gets zeros if the scene has the channel.
                    // Without a sink the vector stays empty until the first piece that carries the
                    // attribute, and the resize made for that piece puts zeros before its values.
                    if (at == prim.attributes.end()) {
                        if (sink && named[ch]) {
                            float* zeros = sink->Channel(ch) + 3 * piece.firstVertex;
                            each(count, [&](size_t first, size_t last) {
                                std::fill(zeros + 3 * first, zeros + 3 * last, 0.0f);
                            });
                        } else if (!sink && !values3.empty())
                            values3.resize(out.positions.size(), 0.0f);
                        continue;
                    }
                    const tinygltf::Accessor& ca = model.accessors[at->second];
                    // Channel 0 needs three or four components, of which three are kept; the
                    // others need exactly two.
                    const bool fits =
                        ch == 0 ? (ca.type == TINYGLTF_TYPE_VEC3 || ca.type == TINYGLTF_TYPE_VEC4)
                                : ca.type == TINYGLTF_TYPE_VEC2;
                    const bool kind =
                        ca.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                        (ca.normalized &&
                         (ca.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                          ca.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
                    if (!fits || !kind) {
                        why = name + " has a " + at->first +
                              " that is no floats or normalized unsigned integers of its size";
                        return false;
                    }
                    float* to;
                    if (sink) {
                        to = sink->Channel(ch) + 3 * piece.firstVertex;
                    } else {
                        values3.resize((piece.firstVertex + count) * 3, 0.0f);
                        to = values3.data() + piece.firstVertex * 3;
                    }
                    const size_t given3 = ch == 0 ? 3 : 2;
                    // Only floats can be copied as they lie; normalized integers need the
                    // conversion that Floats makes.
                    rows = ca.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT
                               ? impl->Rows(at->second, stride)
                               : nullptr;
                    if (rows) {
                        std::atomic<bool> allRead{true};
                        each(count, [&](size_t first, size_t last) {
                            bool read = true;
                            float* at = to + 3 * first;
                            for (size_t i = first; i < last; ++i, at += 3) {
                                float v[3] = {0.0f, 0.0f, 0.0f};
                                std::memcpy(v, rows + i * stride, given3 * sizeof(float));
                                for (size_t c = 0; c < given3; ++c) read &= std::isfinite(v[c]);
                                // glTF puts the texture's origin top left; the host bottom left.
                                at[0] = v[0];
                                // For the other channels a v of 0.25 becomes 0.75. The subtraction
                                // is done in double and narrowed at the end, so rounding to float
                                // happens once.
                                at[1] = ch == 0 ? v[1] : float(1.0 - double(v[1]));
                                at[2] = ch == 0 ? v[2] : 0.0f;
                            }
                            if (!read) allRead = false;
                        });
                        // As with positions, the second read is there to name the accessor at
                        // fault.
                        if (!allRead && !impl->Floats(at->second, 3, values, why)) {
                            why = name + ": " + why;
                            return false;
                        }
                        continue;
                    }
                    // Asking for three floats of a two-component attribute leaves the third at 0,
                    // so v[2] exists for every vertex.
                    if (!impl->Floats(at->second, 3, values, why)) {
                        why = name + ": " + why;
                        return false;
                    }
                    each(count, [&](size_t first, size_t last) {
                        float* at = to + 3 * first;
                        for (size_t i = first; i < last; ++i, at += 3) {
                            const float* v = &values[3 * i];
                            // glTF puts the texture's origin top left; the host bottom left.
                            at[0] = v[0];
                            at[1] = ch == 0 ? v[1] : float(1.0 - double(v[1]));
                            at[2] = ch == 0 ? v[2] : 0.0f;
                        }
                    });
                }
                // The last step of a primitive: base, firstVertex and the channel offsets above
                // all rely on the old count.
                out.vertices += count;
                out.pieces.push_back(piece);
            }
        }
        // Leaves each channel either empty or exactly as long as the positions, so a vertex number
        // serves for both.
        if (!sink)
            for (auto& values3 : out.channels)
                if (!values3.empty()) values3.resize(out.positions.size(), 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
        why = "is too large to be held in memory";
        // Lets go of the half-made lists at once, memory being what ran out.
        out = GltfTriangles();
        return false;
    }
}
