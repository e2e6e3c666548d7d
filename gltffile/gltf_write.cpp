// Writing documents: a read one back with a channel added, or a new one from a host mesh.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "gltffile/gltf_document.h"
#include "gltffile/gltf_document_impl.h"
#include "gltffile/gltf_json.h"
#include "gltffile/tiny_gltf_config.h"

using nlohmann::json;
using namespace gltf_internal;

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Every byte of the parts as base64, as if they were one block.
std::string Base64(const GltfBytes& in) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.Size() + 2) / 3 * 4);
    unsigned char held[3];
    size_t kept = 0;
    auto group = [&](uint32_t v) {
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    };
    in.Write([&](const unsigned char* data, size_t size) {
        size_t i = 0;
        while (kept && kept < 3 && i < size) held[kept++] = data[i++];
        if (kept == 3) {
            group((uint32_t(held[0]) << 16) | (uint32_t(held[1]) << 8) | held[2]);
            kept = 0;
        }
        for (; i + 2 < size; i += 3)
            group((uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2]);
        while (i < size) held[kept++] = data[i++];
        return true;
    });
    if (kept) {
        const bool two = kept == 2;
        const uint32_t v = (uint32_t(held[0]) << 16) | (two ? uint32_t(held[1]) << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

const unsigned char kZeros[4] = {0, 0, 0, 0};

// New data for a document's one buffer, and the buffer views and accessors over it. Each
// block is taken over as it is, not copied.
class BinaryBuilder {
public:
    BinaryBuilder(json& doc, GltfBytes& bytes) : doc(doc), bytes(bytes) {
        for (const char* list : {"bufferViews", "accessors"})
            if (!doc.contains(list) || !doc[list].is_array()) doc[list] = json::array();
    }

    template <class T>
    size_t View(std::vector<T>&& block, size_t stride, int target) {
        if (bytes.Size() % 4) bytes.Refer(kZeros, 4 - bytes.Size() % 4);
        const size_t size = block.size() * sizeof(T);
        json v = {{"buffer", 0}, {"byteOffset", bytes.Size()}, {"byteLength", size}};
        if (stride) v["byteStride"] = stride;
        if (target) v["target"] = target;
        bytes.Take(std::move(block));
        doc["bufferViews"].push_back(std::move(v));
        return doc["bufferViews"].size() - 1;
    }
    // The same for elements made as they are written.
    size_t View(size_t elements, size_t elementSize, GltfFill fill, int target) {
        if (bytes.Size() % 4) bytes.Refer(kZeros, 4 - bytes.Size() % 4);
        json v = {
            {"buffer", 0}, {"byteOffset", bytes.Size()}, {"byteLength", elements * elementSize}};
        if (target) v["target"] = target;
        bytes.Produce(elements, elementSize, std::move(fill));
        doc["bufferViews"].push_back(std::move(v));
        return doc["bufferViews"].size() - 1;
    }
    size_t Accessor(json a) {
        doc["accessors"].push_back(std::move(a));
        return doc["accessors"].size() - 1;
    }
    size_t Floats(std::vector<float>&& values, int components, bool bounds) {
        const size_t count = values.size() / components;
        std::vector<float> lo, hi;
        if (bounds && count) {
            lo.assign(values.begin(), values.begin() + components);
            hi = lo;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < components; ++c) {
                    lo[c] = std::min(lo[c], values[i * components + c]);
                    hi[c] = std::max(hi[c], values[i * components + c]);
                }
        }
        return FloatAccessor(View(std::move(values), 0, kArrayBuffer), count, components, lo, hi);
    }
    // count elements of components floats, made by fill; lo and hi are their bounds, or empty.
    size_t Floats(size_t count, int components, GltfFill fill, const std::vector<float>& lo,
                  const std::vector<float>& hi) {
        const size_t view = View(count, components * sizeof(float), std::move(fill), kArrayBuffer);
        return FloatAccessor(view, count, components, lo, hi);
    }
    size_t Indices(std::vector<uint32_t>&& indices) {
        const size_t count = indices.size();
        return IndexAccessor(View(std::move(indices), 0, kElementArrayBuffer), count);
    }
    size_t Indices(size_t count, GltfFill fill) {
        return IndexAccessor(View(count, sizeof(uint32_t), std::move(fill), kElementArrayBuffer),
                             count);
    }

private:
    size_t FloatAccessor(size_t view, size_t count, int components, const std::vector<float>& lo,
                         const std::vector<float>& hi) {
        static const char* const kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        json a = {{"bufferView", view},
                  {"componentType", TINYGLTF_COMPONENT_TYPE_FLOAT},
                  {"count", count},
                  {"type", kTypes[components]}};
        if (!lo.empty() && count) {
            a["min"] = lo;
            a["max"] = hi;
        }
        return Accessor(std::move(a));
    }
    size_t IndexAccessor(size_t view, size_t count) {
        return Accessor({{"bufferView", view},
                         {"componentType", TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                         {"count", count},
                         {"type", "SCALAR"}});
    }

    json& doc;
    GltfBytes& bytes;
};

// Fills pairs of floats with zeros.
void ZeroPairs(size_t, size_t count, unsigned char* to) {
    std::memset(to, 0, count * 2 * sizeof(float));
}

// The document with its one buffer: a .glb, or text with the buffer as a data URI.
void Serialize(json& doc, GltfBytes&& bin, bool binary, GltfBytes& out) {
    if (bin.Size() == 0) {
        doc.erase("buffers");
    } else {
        json buffer = {{"byteLength", bin.Size()}};
        if (!binary) buffer["uri"] = "data:application/octet-stream;base64," + Base64(bin);
        doc["buffers"] = json::array({std::move(buffer)});
    }
    std::string text = DumpJson(doc);
    out = GltfBytes();
    if (!binary) {
        out.Take(std::vector<unsigned char>(text.begin(), text.end()));
        return;
    }
    while (text.size() % 4) text += ' ';
    const size_t binPadded = (bin.Size() + 3) / 4 * 4;
    const size_t total = 12 + 8 + text.size() + (bin.Size() == 0 ? 0 : 8 + binPadded);
    std::vector<unsigned char> head;
    head.reserve(12 + 8 + text.size() + 8);
    auto word = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        head.insert(head.end(), b, b + 4);
    };
    head.insert(head.end(), {'g', 'l', 'T', 'F'});
    word(2);
    word(static_cast<uint32_t>(total));
    word(static_cast<uint32_t>(text.size()));
    word(0x4E4F534Au);
    head.insert(head.end(), text.begin(), text.end());
    const size_t binSize = bin.Size();
    if (binSize) {
        word(static_cast<uint32_t>(binPadded));
        word(0x004E4942u);
    }
    out.Take(std::move(head));
    if (!binSize) return;
    out.Append(std::move(bin));
    out.Refer(kZeros, binPadded - binSize);
}

std::string MimeTypeOf(const std::string& uri) {
    std::string ext =
        uri.substr(uri.find_last_of('.') == std::string::npos ? uri.size() : uri.find_last_of('.'));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".webp") return "image/webp";
    if (ext == ".ktx2") return "image/ktx2";
    return "";
}

// A channel's value at a corner as glTF keeps it.
void GltfValue(int channel, const float* host, float* out) {
    out[0] = host[0];
    if (channel == 0) {
        out[1] = host[1];
        out[2] = host[2];
    } else {
        out[1] = 1.0f - host[1];
    }
}

// Where a kept primitive's vertices take their values of the channel, each vertex split where
// its corners need more than one: the map vertex (or corner) of each vertex (none for a vertex
// no face names, whose value is zeros), then the one of each copy, which `source` gives the
// vertex of. `indices` is made only when there is a copy, the corners before the first filled
// in then. The map vertices are those of mapCorners (host words, read as bytes), or, without
// them, one per corner. A vertex compares by its map vertex first: values are worked out only
// where two differ.
struct KeptChannel {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> from;  // map vertex of each vertex, then of each copy
    std::vector<uint32_t> source, indices;
};

constexpr size_t kKeptChunk = size_t(1) << 16;

// Whether a kept primitive's channel is found on threads.
bool SharesOut(const GltfPiece& piece, unsigned threads) {
    const size_t all = 3 * piece.faces;
    return threads > 1 && all >= 4 * kKeptChunk && all < KeptChannel::kNone;
}

// The map vertex of each vertex found on threads, as SplitWhereNeeded finds it where no vertex
// needs a second value: false, with from as it was, where one does. A vertex takes the map
// vertex of whichever of its corners reaches it first, in one pass over the corners: where none
// needs a second value, each of its corners gives the same values as the first.
template <int C>
bool NoSplitOnThreads(const GltfPiece& piece, const uint32_t* layoutCorners, int channel,
                      const float* mapValues, const uint32_t* mapCorners, unsigned threads,
                      std::vector<uint32_t>& from) {
    constexpr uint32_t kNone = KeptChannel::kNone;
    constexpr size_t kChunk = kKeptChunk;
    const size_t all = 3 * piece.faces, n = piece.vertices, base = 3 * piece.firstFace;
    if (!SharesOut(piece, threads)) return false;
    const uint32_t* const corners = layoutCorners + base;
    const uint32_t first = static_cast<uint32_t>(piece.firstVertex);
    auto mapOf = [&](size_t i) {
        uint32_t m = static_cast<uint32_t>(base + i);
        if (mapCorners) std::memcpy(&m, mapCorners + base + i, 4);
        return m;
    };
    std::unique_ptr<std::atomic<uint32_t>[]> taken(new std::atomic<uint32_t>[n]);
    const size_t vertexChunks = (n + kChunk - 1) / kChunk, chunks = (all + kChunk - 1) / kChunk;
    OnThreads(threads, vertexChunks, [&](size_t c) {
        for (size_t v = c * kChunk; v < std::min(n, (c + 1) * kChunk); ++v)
            taken[v].store(kNone, std::memory_order_relaxed);
    });
    std::atomic<bool> split{false};
    OnThreads(threads, chunks, [&](size_t c) {
        for (size_t i = c * kChunk; i < std::min(all, (c + 1) * kChunk); ++i) {
            // A locked exchange only where the vertex has none yet.
            const uint32_t b = mapOf(i);
            std::atomic<uint32_t>& at = taken[corners[i] - first];
            uint32_t a = at.load(std::memory_order_relaxed);
            if ((a == kNone && at.compare_exchange_strong(a, b, std::memory_order_relaxed)) ||
                a == b)
                continue;
            float x[3], y[3];
            GltfValue(channel, mapValues + 3 * size_t(a), x);
            GltfValue(channel, mapValues + 3 * size_t(b), y);
            if (std::memcmp(x, y, C * sizeof(float)) != 0) {
                split.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (split.load()) return false;
    from.resize(n);
    OnThreads(threads, vertexChunks, [&](size_t c) {
        for (size_t v = c * kChunk; v < std::min(n, (c + 1) * kChunk); ++v)
            from[v] = taken[v].load(std::memory_order_relaxed);
    });
    return true;
}

template <int C>
void SplitWhereNeeded(const GltfPiece& piece, const uint32_t* layoutCorners, int channel,
                      const float* mapValues, const uint32_t* mapCorners, KeptChannel& out,
                      unsigned threads) {
    if (NoSplitOnThreads<C>(piece, layoutCorners, channel, mapValues, mapCorners, threads,
                            out.from))
        return;
    constexpr uint32_t kNone = KeptChannel::kNone;
    const size_t n = piece.vertices;
    std::vector<uint32_t>& from = out.from;
    std::vector<uint32_t>& source = out.source;
    std::vector<uint32_t>& indices = out.indices;
    from.assign(n, kNone);
    std::vector<uint32_t> nextCopy, firstCopy;
    const uint32_t* const corners = layoutCorners + 3 * piece.firstFace;
    const uint32_t first = static_cast<uint32_t>(piece.firstVertex);
    // The host swapped corners 1 and 2 of a mirrored instance.
    const bool mirrored = piece.mirrored;
    auto slot = [mirrored](int k) { return mirrored && k ? 3 - k : k; };
    auto same = [&](uint32_t a, uint32_t b) {
        if (a == b) return true;
        float x[3], y[3];
        GltfValue(channel, mapValues + 3 * size_t(a), x);
        GltfValue(channel, mapValues + 3 * size_t(b), y);
        return std::memcmp(x, y, C * sizeof(float)) == 0;
    };
    // Until a vertex needs a second value, no corner needs more than its vertex.
    const size_t all = 3 * piece.faces;
    const size_t base = 3 * piece.firstFace;
    uint32_t* const at = from.data();
    size_t unsplit = 0;
    for (; unsplit < all; ++unsplit) {
        const uint32_t v = corners[unsplit] - first;
        uint32_t mapVertex = static_cast<uint32_t>(base + unsplit);
        if (mapCorners) std::memcpy(&mapVertex, mapCorners + base + unsplit, 4);
        if (at[v] == kNone) at[v] = mapVertex;
        if (at[v] != mapVertex && !same(at[v], mapVertex)) break;
    }
    for (size_t f = unsplit / 3; f < piece.faces; ++f)
        for (int k = f == unsplit / 3 ? int(unsplit % 3) : 0; k < 3; ++k) {
            const size_t corner = 3 * (piece.firstFace + f) + k;
            const uint32_t v = corners[3 * f + k] - first;
            uint32_t mapVertex = static_cast<uint32_t>(corner);
            if (mapCorners) std::memcpy(&mapVertex, mapCorners + corner, 4);
            if (from[v] == kNone) from[v] = mapVertex;
            if (same(from[v], mapVertex)) {
                if (!indices.empty()) indices[3 * f + slot(k)] = v;
                continue;
            }
            if (firstCopy.empty()) firstCopy.assign(n, kNone);
            uint32_t c = firstCopy[v];
            while (c != kNone && !same(from[n + c], mapVertex)) c = nextCopy[c];
            if (c == kNone) {
                c = static_cast<uint32_t>(source.size());
                source.push_back(v);
                nextCopy.push_back(firstCopy[v]);
                firstCopy[v] = c;
                from.push_back(mapVertex);
            }
            if (indices.empty()) {
                indices.resize(piece.faces * 3);
                for (size_t e = 0; e <= f; ++e)
                    for (int j = 0; j < (e < f ? 3 : k); ++j)
                        indices[3 * e + slot(j)] = corners[3 * e + j] - first;
            }
            indices[3 * f + slot(k)] = static_cast<uint32_t>(n + c);
        }
}

// Called in a catch (...) of a write: the exception being handled as its reason; any other
// kind goes on.
void WriteFailed(std::string& why) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        why = "cannot be written: the host is out of memory";
    } catch (const std::exception& e) {
        why = std::string("cannot be written: ") + e.what();
    }
}

}  // namespace

void GltfBytes::Refer(const void* data, size_t count) {
    if (!count) return;
    parts.push_back({static_cast<const unsigned char*>(data), count, 1, nullptr});
    size += count;
}

void GltfBytes::Produce(size_t elements, size_t elementSize, GltfFill fill) {
    if (!elements) return;
    if (elementSize == 0 || elementSize > kPieceBytes) throw std::length_error("element size");
    parts.push_back({nullptr, elements * elementSize, elementSize, std::move(fill)});
    size += elements * elementSize;
}

void GltfBytes::Split(size_t at, GltfBytes& rest) {
    rest = GltfBytes();
    size_t p = 0;
    for (size_t from = 0; p < parts.size() && from < at; ++p) from += parts[p].size;
    size_t before = 0;
    for (size_t q = 0; q < p; ++q) before += parts[q].size;
    if (before != at) throw std::logic_error("no part starts there");
    rest.parts.assign(std::make_move_iterator(parts.begin() + std::ptrdiff_t(p)),
                      std::make_move_iterator(parts.end()));
    parts.resize(p);
    rest.owned = owned;
    rest.size = size - at;
    size = at;
}

bool GltfChannelSearch::Finish() const {
    for (const std::function<bool()>& work : works)
        if (!work()) return false;
    return true;
}

void GltfBytes::Append(GltfBytes&& other) {
    parts.insert(parts.end(), std::make_move_iterator(other.parts.begin()),
                 std::make_move_iterator(other.parts.end()));
    owned.insert(owned.end(), std::make_move_iterator(other.owned.begin()),
                 std::make_move_iterator(other.owned.end()));
    size += other.size;
    other = GltfBytes();
}

namespace {

// Threads kept for the writers' work on large arrays: starting and ending a thread costs
// milliseconds under wine, far more than a piece of the work. One job at a time runs on them;
// each helper of it calls its work once. They are never ended: the process ends them.
class Helpers {
public:
    static Helpers& Get() {
        static Helpers* const helpers = new Helpers;
        return *helpers;
    }

    // Holds the helpers for one job at a time.
    class Job {
    public:
        // Starts work on up to `count` helpers; Started says on how many.
        Job(unsigned count, std::function<void()> work) : hold(Get().jobs) {
            Get().Begin(count, std::move(work));
        }
        ~Job() { Get().End(); }
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        unsigned Started() const { return Get().wanted; }

    private:
        std::lock_guard<std::mutex> hold;
    };

private:
    void Begin(unsigned count, std::function<void()> work) {
        std::lock_guard<std::mutex> hold(lock);
        while (threads.size() < count) {
            try {
                threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        job = std::move(work);
        wanted = unsigned(std::min<size_t>(count, threads.size()));
        taken = 0;
        finished.store(0);
        ++generation;
        wake.notify_all();
    }
    // Lets no more helpers take the job and waits for those that did.
    void End() {
        unsigned took;
        {
            std::lock_guard<std::mutex> hold(lock);
            wanted = took = taken;
        }
        while (finished.load() < took) std::this_thread::yield();
        std::lock_guard<std::mutex> hold(lock);
        job = nullptr;
    }
    void Serve() {
        uint64_t seen = 0;
        for (;;) {
            std::function<void()>* work;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return generation != seen && taken < wanted; });
                seen = generation;
                ++taken;
                work = &job;
            }
            (*work)();
            finished.fetch_add(1);
        }
    }

    std::mutex jobs;  // one job at a time
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::function<void()> job;
    uint64_t generation = 0;
    unsigned wanted = 0, taken = 0;
    std::atomic<unsigned> finished{0};
};

// Calls work(chunk) for each of chunks on up to `threads` threads, the caller's among them;
// work must not throw.
template <class Work>
void OnThreads(unsigned threads, size_t chunks, const Work& work) {
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t c; (c = next.fetch_add(1)) < chunks;) work(c);
    };
    if (threads <= 1 || chunks <= 1) return run();
    Helpers::Job job(unsigned(std::min<size_t>(threads - 1, chunks - 1)), run);
    run();
}

// Buffers a piece is gathered in, kept between writes: fresh ones cost their first touch, which
// for a few megabytes under wine is longer than writing a piece.
class PieceBuffers {
public:
    explicit PieceBuffers(size_t count) {
        {
            std::lock_guard<std::mutex> hold(Lock());
            std::vector<std::unique_ptr<unsigned char[]>>& spare = Spare();
            while (held.size() < count && !spare.empty()) {
                held.push_back(std::move(spare.back()));
                spare.pop_back();
            }
        }
        while (held.size() < count) held.emplace_back(new unsigned char[GltfBytes::kPieceBytes]);
    }
    ~PieceBuffers() {
        std::lock_guard<std::mutex> hold(Lock());
        std::vector<std::unique_ptr<unsigned char[]>>& spare = Spare();
        for (std::unique_ptr<unsigned char[]>& buffer : held) {
            if (spare.size() >= kKept) break;
            spare.push_back(std::move(buffer));
        }
    }
    PieceBuffers(const PieceBuffers&) = delete;
    PieceBuffers& operator=(const PieceBuffers&) = delete;
    unsigned char* operator[](size_t i) const { return held[i].get(); }

private:
    static constexpr size_t kKept = 32;  // two for each of the most helpers a write uses
    static std::mutex& Lock() {
        static std::mutex* const lock = new std::mutex;
        return *lock;
    }
    static std::vector<std::unique_ptr<unsigned char[]>>& Spare() {
        static auto* const spare = new std::vector<std::unique_ptr<unsigned char[]>>;
        return *spare;
    }
    std::vector<std::unique_ptr<unsigned char[]>> held;
};

// What goes into the file, in order: spans written from where they are, and pieces gathered in
// a buffer of their own from small parts and made ones.
struct WrittenPiece {
    const unsigned char* direct = nullptr;  // null: gathered from segments
    size_t size = 0;
    size_t firstSegment = 0, segments = 0;
};
struct GltfSegment {
    size_t part, first, count, at;  // made elements [first, first + count), or bytes, to `at`
};

}  // namespace

bool GltfBytes::Write(const std::function<bool(const unsigned char* data, size_t size)>& write,
                      unsigned threads) const {
    // Small parts and made ones gather in one piece; a long span goes out from where it is.
    const size_t room = std::min(size, kPieceBytes);
    std::vector<WrittenPiece> pieces;
    std::vector<GltfSegment> segments;
    size_t used = 0;
    // Segments are numbered as they come: a piece's are the last ones since the one before.
    size_t opened = 0;
    auto flush = [&] {
        if (used) pieces.push_back({nullptr, used, opened, segments.size() - opened});
        opened = segments.size();
        used = 0;
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        if (part.data && part.size >= kPieceBytes / 4) {
            flush();
            pieces.push_back({part.data, part.size, 0, 0});
            continue;
        }
        if (part.data) {
            if (room - used < part.size) flush();
            segments.push_back({p, 0, part.size, used});
            used += part.size;
            continue;
        }
        const size_t elements = part.size / part.elementSize;
        for (size_t first = 0; first < elements;) {
            size_t fits = (room - used) / part.elementSize;
            if (fits == 0) {
                flush();
                fits = room / part.elementSize;
            }
            const size_t count = std::min(fits, elements - first);
            segments.push_back({p, first, count, used});
            used += count * part.elementSize;
            first += count;
        }
    }
    flush();
    auto gather = [&](const WrittenPiece& piece, unsigned char* to) {
        for (size_t i = piece.firstSegment; i < piece.firstSegment + piece.segments; ++i) {
            const GltfSegment& g = segments[i];
            const Part& part = parts[g.part];
            if (part.data)
                std::memcpy(to + g.at, part.data, g.count);
            else
                part.fill(g.first, g.count, to + g.at);
        }
    };
    size_t gathered = 0;
    for (const WrittenPiece& piece : pieces) gathered += piece.direct ? 0 : 1;
    auto inOrder = [&] {
        const PieceBuffers buffer(gathered ? 1 : 0);
        for (const WrittenPiece& piece : pieces) {
            if (!piece.direct) gather(piece, buffer[0]);
            if (!write(piece.direct ? piece.direct : buffer[0], piece.size)) return false;
        }
        return true;
    };
    threads = unsigned(std::min<size_t>(threads, gathered / 2));
    if (threads <= 1) return inOrder();
    // Pieces are gathered on threads, a few ahead of the one being written, and written in order.
    std::vector<size_t> order;  // the piece of each gathered one
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].direct) order.push_back(i);
    const size_t slots = size_t(threads) * 2;
    const PieceBuffers buffers(slots);
    // Waits spin and yield: a wait on the system for each of a few hundred pieces costs more
    // than the pieces.
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[order.size()]);
    for (size_t i = 0; i < order.size(); ++i) ready[i].store(false);
    std::atomic<size_t> next{0}, written{0};  // gathered pieces claimed, and written out
    std::atomic<bool> stopped{false};
    std::mutex failing;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            const size_t g = next.fetch_add(1);
            if (g >= order.size()) return;
            while (!stopped.load() && g >= written.load() + slots) std::this_thread::yield();
            if (stopped.load()) return;
            try {
                gather(pieces[order[g]], buffers[g % slots]);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failing);
                if (!failure) failure = std::current_exception();
                stopped.store(true);
                return;
            }
            ready[g].store(true);
        }
    };
    bool ok = true;
    size_t g = 0;
    {
        Helpers::Job job(threads, work);
        if (job.Started() == 0) return inOrder();
        // Whatever ends the writing, the helpers stop before the job waits for them.
        struct Stop {
            std::atomic<bool>& stopped;
            ~Stop() { stopped.store(true); }
        } stop{stopped};
        for (const WrittenPiece& piece : pieces) {
            if (piece.direct) {
                ok = write(piece.direct, piece.size);
            } else {
                while (!stopped.load() && !ready[g].load()) std::this_thread::yield();
                if (stopped.load()) break;
                ok = write(buffers[g % slots], piece.size);
                written.store(++g);
            }
            if (!ok) break;
        }
    }  // the helpers are done
    if (failure) std::rethrow_exception(failure);
    return ok && g == order.size();
}

std::vector<unsigned char> GltfBytes::Joined() const {
    std::vector<unsigned char> out;
    out.reserve(size);
    Write([&out](const unsigned char* data, size_t count) {
        out.insert(out.end(), data, data + count);
        return true;
    });
    return out;
}

std::vector<Transform> GltfDocument::Impl::Worlds() const {
    std::vector<Transform> worlds(model.nodes.size());
    if (model.scenes.empty()) return worlds;
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<std::pair<int, Transform>> stack;
    for (int root : model.scenes[scene].nodes) stack.push_back({root, Transform()});
    while (!stack.empty()) {
        const auto [at, parent] = stack.back();
        stack.pop_back();
        worlds[at] = parent.Then(LocalTransform(model.nodes[at]));
        for (int child : model.nodes[at].children) stack.push_back({child, worlds[at]});
    }
    return worlds;
}

namespace {

// Whether two points are the same floats bit for bit; inlined, unlike a call of memcmp.
bool SameBits(const float* a, const float* b) {
    uint32_t x[3], y[3];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

}  // namespace

template <class Visit>
bool GltfDocument::Impl::Placed(const GltfPiece& piece, const Transform& world, Visit&& visit,
                                std::string& why) const {
    const int accessor =
        model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION");
    size_t stride = 0;
    const unsigned char* rows = Rows(accessor, stride);
    std::vector<float> floats;
    if (!rows) {
        if (!Floats(accessor, 3, floats, why)) return false;
        rows = reinterpret_cast<const unsigned char*>(floats.data());
        stride = 3 * sizeof(float);
    }
    for (size_t i = 0; i < piece.vertices; ++i) {
        float host[3];
        PlaceInHost(world.m, rows + i * stride, host);
        if (!visit(i, host)) break;
    }
    return true;
}

bool GltfDocument::Impl::Moved(const GltfTriangles& layout, const float* positions,
                               std::map<std::pair<int, int>, std::vector<float>>& local,
                               std::string& why, unsigned threads) const {
    local.clear();
    const std::vector<Transform> worlds = Worlds();
    std::map<std::pair<int, int>, int> instances;
    std::set<std::pair<int, int>> moved;
    for (const GltfPiece& piece : layout.pieces) {
        const std::pair<int, int> key(piece.mesh, piece.primitive);
        ++instances[key];
        if (moved.count(key)) continue;
        const float* const at = positions + 3 * piece.firstVertex;
        bool same = true;
        size_t stride = 0;
        const unsigned char* const rows = Rows(
            model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION"), stride);
        constexpr size_t kChunk = size_t(1) << 14;
        if (rows && threads > 1 && piece.vertices >= 4 * kChunk) {
            // Side by side: each vertex compares on its own.
            std::atomic<bool> differs{false};
            const double* const m = worlds[piece.node].m;
            OnThreads(threads, (piece.vertices + kChunk - 1) / kChunk, [&](size_t c) {
                const size_t last = std::min(piece.vertices, (c + 1) * kChunk);
                for (size_t i = c * kChunk; i < last && !differs.load(std::memory_order_relaxed);
                     ++i) {
                    float host[3];
                    PlaceInHost(m, rows + i * stride, host);
                    if (!SameBits(at + 3 * i, host)) differs.store(true);
                }
            });
            same = !differs.load();
        } else {
            auto compare = [&](size_t i, const float* host) {
                same = SameBits(at + 3 * i, host);
                return same;
            };
            if (!Placed(piece, worlds[piece.node], compare, why)) return false;
        }
        if (!same) moved.insert(key);
    }
    if (moved.empty()) return true;
    // An accessor named anywhere else would no longer say the same for both.
    std::vector<int> uses(model.accessors.size(), 0);
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& prim : mesh.primitives) {
            for (const auto& named : prim.attributes) ++uses[named.second];
            for (const auto& target : prim.targets)
                for (const auto& named : target) ++uses[named.second];
            if (prim.indices >= 0) ++uses[prim.indices];
        }
    for (const GltfPiece& piece : layout.pieces) {
        const std::pair<int, int> key(piece.mesh, piece.primitive);
        if (!moved.count(key)) continue;
        const std::string name =
            "mesh " + std::to_string(piece.mesh) + " primitive " + std::to_string(piece.primitive);
        const int accessor =
            model.meshes[piece.mesh].primitives[piece.primitive].attributes.at("POSITION");
        const tinygltf::Accessor& a = model.accessors[accessor];
        if (a.sparse.isSparse || a.bufferView < 0) {
            why = name + " keeps its positions as sparse values or in no buffer view";
            return false;
        }
        if (uses[accessor] > 1) {
            why = name + " shares its POSITION accessor " + std::to_string(accessor) +
                  " with other data";
            return false;
        }
        // The inverse of the node's world transform, from the host's +Z up to glTF's +Y up.
        const double* m = worlds[piece.node].m;
        const double det = worlds[piece.node].Determinant3();
        const double inv[9] = {
            (m[5] * m[10] - m[9] * m[6]) / det, (m[8] * m[6] - m[4] * m[10]) / det,
            (m[4] * m[9] - m[8] * m[5]) / det,  (m[9] * m[2] - m[1] * m[10]) / det,
            (m[0] * m[10] - m[8] * m[2]) / det, (m[8] * m[1] - m[0] * m[9]) / det,
            (m[1] * m[6] - m[5] * m[2]) / det,  (m[4] * m[2] - m[0] * m[6]) / det,
            (m[0] * m[5] - m[4] * m[1]) / det};
        bool finite = true;
        // A vertex the host left where it was keeps the document's own values.
        std::vector<float> values;
        if (!Floats(accessor, 3, values, why)) return false;
        const float* const at = positions + 3 * piece.firstVertex;
        auto undo = [&](size_t i, const float* was) {
            const float* host = at + 3 * i;
            if (SameBits(host, was)) return true;
            const double w[3] = {double(host[0]) - m[12], double(host[2]) - m[13],
                                 -double(host[1]) - m[14]};
            for (int r = 0; r < 3; ++r) {
                values[3 * i + r] =
                    float(inv[3 * r] * w[0] + inv[3 * r + 1] * w[1] + inv[3 * r + 2] * w[2]);
                finite &= std::isfinite(values[3 * i + r]);
            }
            return finite;
        };
        if (!Placed(piece, worlds[piece.node], undo, why)) return false;
        if (!finite) {
            why = name + " is placed by node " + std::to_string(piece.node) +
                  ", whose transform cannot be undone";
            return false;
        }
        const auto known = local.find(key);
        if (known == local.end()) {
            local.emplace(key, std::move(values));
        } else if (known->second != values) {
            why = name + " is drawn by " + std::to_string(instances[key]) +
                  " nodes, whose vertices now differ";
            return false;
        }
    }
    return true;
}

GltfPositions GltfDocument::ComparePositions(const GltfTriangles& layout, const float* positions,
                                             std::string& why, unsigned threads) const {
    try {
        std::map<std::pair<int, int>, std::vector<float>> local;
        if (!impl->Moved(layout, positions, local, why, threads)) return GltfPositions::NotHeld;
        return local.empty() ? GltfPositions::Same : GltfPositions::Held;
    } catch (...) {
        WriteFailed(why);
    }
    return GltfPositions::Failed;
}

bool GltfDocument::WriteWithChannel(const GltfTriangles& layout, int channel,
                                    const float* cornerValues, bool binary,
                                    const GltfFileReader& reader, std::vector<unsigned char>& out,
                                    std::string& why) const {
    GltfBytes parts;
    if (!WriteWithChannel(layout, channel, cornerValues, nullptr, binary, reader, parts, why))
        return false;
    try {
        out = parts.Joined();
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}

bool GltfDocument::WriteWithChannel(const GltfTriangles& layout, int channel,
                                    const float* mapValues, const uint32_t* mapCorners, bool binary,
                                    const GltfFileReader& reader, GltfBytes& out, std::string& why,
                                    const float* positions, unsigned threads,
                                    GltfChannelSearch* later) const {
    try {
        if (later) *later = GltfChannelSearch();
        if (!binary) later = nullptr;  // the text's base64 is made here
        size_t binReady = SIZE_MAX;    // where the first value left to later goes
        const tinygltf::Model& model = impl->model;
        std::map<std::pair<int, int>, std::vector<float>> local;
        if (positions && !impl->Moved(layout, positions, local, why)) return false;
        json doc = impl->document;
        // Every buffer goes into the one the output has, in order, each where it starts.
        GltfBytes bin;
        std::vector<size_t> base(model.buffers.size());
        for (size_t b = 0; b < model.buffers.size(); ++b) {
            if (bin.Size() % 4) bin.Refer(kZeros, 4 - bin.Size() % 4);
            base[b] = bin.Size();
            bin.Refer(impl->Bytes(int(b)), impl->Size(int(b)));
        }
        if (doc.contains("bufferViews") && doc["bufferViews"].is_array())
            for (size_t i = 0; i < doc["bufferViews"].size() && i < model.bufferViews.size(); ++i) {
                json& v = doc["bufferViews"][i];
                v["buffer"] = 0;
                v["byteOffset"] =
                    base[model.bufferViews[i].buffer] + model.bufferViews[i].byteOffset;
            }
        BinaryBuilder builder(doc, bin);
        // Moved positions take the place of a POSITION accessor, which keeps all else it says.
        auto movedPositions = [&](int accessor, std::vector<float>&& values) {
            float lo[3], hi[3];
            for (int c = 0; c < 3; ++c) lo[c] = hi[c] = values[c];
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % 3] = std::min(lo[i % 3], values[i]);
                hi[i % 3] = std::max(hi[i % 3], values[i]);
            }
            json copy = doc["accessors"][accessor];
            copy.erase("sparse");
            copy.erase("byteOffset");
            copy["count"] = values.size() / 3;
            copy["min"] = {lo[0], lo[1], lo[2]};
            copy["max"] = {hi[0], hi[1], hi[2]};
            copy["bufferView"] = builder.View(std::move(values), 0, kArrayBuffer);
            return builder.Accessor(std::move(copy));
        };
        std::set<std::pair<int, int>> placed;
        // Image files beside the input go inside the output, as they are.
        if (doc.contains("images") && doc["images"].is_array())
            for (json& image : doc["images"]) {
                if (!image.is_object() || !image.contains("uri") || !image["uri"].is_string())
                    continue;
                const std::string uri = image["uri"].get<std::string>();
                const std::string mime = MimeTypeOf(uri);
                const std::string decoded = PercentDecoded(uri);
                std::vector<unsigned char> bytes;
                std::string unread;
                if (uri.compare(0, 5, "data:") == 0 || mime.empty() ||
                    !GltfRelativeUriIsSafe(decoded) || !reader || !reader(decoded, bytes, unread))
                    continue;
                image.erase("uri");
                image["bufferView"] = builder.View(std::move(bytes), 0, 0);
                image["mimeType"] = mime;
            }

        const int components = channel == 0 ? 3 : 2;
        const std::string attribute = AttributeOf(channel);
        std::vector<std::pair<int, int>> done;
        for (const GltfPiece& piece : layout.pieces) {
            if (channel < 0) break;
            const std::pair<int, int> key(piece.mesh, piece.primitive);
            if (piece.faces == 0 || std::find(done.begin(), done.end(), key) != done.end())
                continue;
            done.push_back(key);
            const size_t n = piece.vertices;
            auto split = std::make_shared<KeptChannel>();
            const uint32_t* const corners = layout.corners.data();
            if (later && SharesOut(piece, threads)) {
                // Made as if no vertex needs a second value; written again where one does.
                if (binReady == SIZE_MAX) binReady = (bin.Size() + 3) / 4 * 4;
                later->works.push_back([piece, corners, channel, mapValues, mapCorners, threads,
                                        split] {
                    return channel == 0 ? NoSplitOnThreads<3>(piece, corners, channel, mapValues,
                                                              mapCorners, threads, split->from)
                                        : NoSplitOnThreads<2>(piece, corners, channel, mapValues,
                                                              mapCorners, threads, split->from);
                });
            } else if (channel == 0) {
                SplitWhereNeeded<3>(piece, corners, channel, mapValues, mapCorners, *split,
                                    threads);
            } else {
                SplitWhereNeeded<2>(piece, corners, channel, mapValues, mapCorners, *split,
                                    threads);
            }
            const std::vector<uint32_t>& source = split->source;
            json& prim = doc["meshes"][piece.mesh]["primitives"][piece.primitive];
            const tinygltf::Primitive& tp = model.meshes[piece.mesh].primitives[piece.primitive];
            const size_t total = n + source.size();
            if (!source.empty()) {
                // Every attribute of a vertex goes to its copies.
                auto copied = [&](int accessor) {
                    const tinygltf::Accessor& a = model.accessors[accessor];
                    ElementLayout el;
                    Layout(a, el);
                    const std::vector<unsigned char> dense = impl->Dense(a);
                    const size_t size = el.Size(), stride = (size + 3) / 4 * 4;
                    std::vector<unsigned char> bytes(total * stride, 0);
                    for (size_t i = 0; i < total; ++i) {
                        const size_t from = i < n ? i : source[i - n];
                        std::memcpy(&bytes[i * stride], &dense[from * size], size);
                    }
                    json copy = doc["accessors"][accessor];
                    copy.erase("sparse");
                    copy.erase("byteOffset");
                    copy["count"] = total;
                    copy["bufferView"] =
                        builder.View(std::move(bytes), stride == size ? 0 : stride, kArrayBuffer);
                    return builder.Accessor(std::move(copy));
                };
                const auto moved = local.find(key);
                if (moved != local.end()) {
                    std::vector<float> values3 = moved->second;
                    values3.resize(3 * total);
                    for (size_t i = n; i < total; ++i)
                        std::copy_n(&moved->second[3 * size_t(source[i - n])], 3, &values3[3 * i]);
                    prim["attributes"]["POSITION"] =
                        movedPositions(tp.attributes.at("POSITION"), std::move(values3));
                    placed.insert(key);
                }
                for (const auto& [name, accessor] : tp.attributes)
                    if (name != attribute && !(moved != local.end() && name == "POSITION"))
                        prim["attributes"][name] = copied(accessor);
                for (size_t t = 0; t < tp.targets.size(); ++t)
                    for (const auto& [name, accessor] : tp.targets[t])
                        prim["targets"][t][name] = copied(accessor);
                prim["indices"] = builder.Indices(std::move(split->indices));
                prim["mode"] = 4;
            }
            auto values = [split, channel, mapValues](size_t first, size_t count,
                                                      unsigned char* to) {
                const uint32_t* const from = split->from.data();
                float* at = reinterpret_cast<float*>(to);
                for (size_t i = first; i < first + count; ++i) {
                    const bool none = from[i] == KeptChannel::kNone;
                    const float* const host = mapValues + 3 * size_t(none ? 0 : from[i]);
                    if (channel == 0) {
                        *at++ = none ? 0.0f : host[0];
                        *at++ = none ? 0.0f : host[1];
                        *at++ = none ? 0.0f : host[2];
                    } else {
                        *at++ = none ? 0.0f : host[0];
                        *at++ = none ? 0.0f : 1.0f - host[1];
                    }
                }
            };
            prim["attributes"][attribute] = builder.Floats(total, components, values, {}, {});
            // Texture sets are numbered without a gap.
            for (int lower = 1; lower < channel; ++lower)
                if (!prim["attributes"].contains(AttributeOf(lower)))
                    prim["attributes"][AttributeOf(lower)] =
                        builder.Floats(total, 2, ZeroPairs, {}, {});
        }
        for (auto& [key, values] : local)
            if (!placed.count(key)) {
                json& prim = doc["meshes"][key.first]["primitives"][key.second];
                prim["attributes"]["POSITION"] = movedPositions(
                    model.meshes[key.first].primitives[key.second].attributes.at("POSITION"),
                    std::move(values));
            }
        const size_t binPadded = (bin.Size() + 3) / 4 * 4;
        Serialize(doc, std::move(bin), binary, out);
        if (later && later->Pending()) later->ready = out.Size() - binPadded + binReady;
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}

namespace {

void* TakeFromTheCppHeap(size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}
void GiveToTheCppHeap(void* block) {
    ::operator delete(block);
}

GltfTableMemory& TableMemory() {
    static GltfTableMemory memory{TakeFromTheCppHeap, GiveToTheCppHeap};
    return memory;
}

// A block of a new document's tables, from the memory the caller gave.
void* TakeTable(size_t bytes) {
    void* const block = TableMemory().take(bytes == 0 ? 1 : bytes);
    if (!block) throw std::bad_alloc();
    return block;
}
void GiveTable(void* block) noexcept {
    if (block) TableMemory().give(block);
}

// A table of words set and read on threads, its values left as they are.
class TableOfAtomics {
public:
    explicit TableOfAtomics(size_t count)
        : at(static_cast<std::atomic<uint32_t>*>(TakeTable(count * sizeof *at))) {
        for (size_t i = 0; i < count; ++i) ::new (static_cast<void*>(at + i)) std::atomic<uint32_t>;
    }
    ~TableOfAtomics() { GiveTable(at); }
    TableOfAtomics(const TableOfAtomics&) = delete;
    TableOfAtomics& operator=(const TableOfAtomics&) = delete;
    std::atomic<uint32_t>* get() const { return at; }
    std::atomic<uint32_t>& operator[](size_t i) const { return at[i]; }

private:
    std::atomic<uint32_t>* at;
};

// Leaves the elements a vector grows by as they are, to be written before they are read: a
// large block then costs its first touch alone, where the writing shares it out.
template <class T>
struct LeftAsTheyAre : std::allocator<T> {
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(TakeTable(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { GiveTable(p); }
    template <class U>
    struct rebind {
        using other = LeftAsTheyAre<U>;
    };
    LeftAsTheyAre() = default;
    template <class U>
    LeftAsTheyAre(const LeftAsTheyAre<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// A new document's mesh as its parts are written, after the document is made: the mesh's own
// arrays (which outlive the parts), and for each run of faces of one material its output
// vertices, one for each different vertex and map vertex of every channel a corner has, in the
// order the corners name them first.
struct NewMesh {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kChunkFaces = size_t(1) << 14;
    // Output vertices found on threads a chunk of corners at a time, as the parts that read them
    // are made: each chunk's are made once, by the first that needs them.
    struct LateKeys {
        size_t start = 0, faces = 0, chunks = 0;
        const unsigned char* map = nullptr;
        std::unique_ptr<TableOfAtomics> firstCorner;  // of each vertex
        std::vector<size_t> made;                     // output vertices before each chunk
        std::unique_ptr<std::atomic<int>[]> state;    // per chunk: kToDo, kDoing, kDone
    };
    static constexpr int kToDo = 0, kDoing = 1, kDone = 2;
    struct Run {
        size_t start = 0, end = 0;
        int id = 0;
        std::shared_ptr<LateKeys> late;  // null: keys are all found
        // Width words per output vertex: vertex, map vertices.
        std::vector<uint32_t, LeftAsTheyAre<uint32_t>> keys;
        // Per corner, a bit set where it is its vertex's first output vertex, as most are.
        std::vector<uint64_t> first;
        std::vector<uint32_t> indices;  // output vertex of each corner; none kept for the last
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // bounds of the output positions
        size_t Count(size_t width) const { return keys.size() / width; }
    };
    const unsigned char* faces = nullptr;
    size_t faceStride = 0, materialAt = 0;
    int materialShift = 0;
    const float* positions = nullptr;
    std::vector<const unsigned char*> corners;  // map vertex of each corner, per channel present
    size_t width = 1;
    std::vector<Run> runs;
    // Per vertex, its first output vertex in the run last found, and after an output vertex of
    // a vertex that has more than one, the next (the list grows only once there is such a one).
    std::vector<uint32_t, LeftAsTheyAre<uint32_t>> firstOut;
    std::vector<uint32_t> nextOut;

    static uint32_t Word(const unsigned char* at) {
        uint32_t w;
        std::memcpy(&w, at, 4);
        return w;
    }
    int MaterialOf(size_t f) const {
        return int((Word(faces + f * faceStride + materialAt) >> materialShift) & 0xFFFFu);
    }
    // The corner's vertex and map vertices.
    void Key(size_t f, int k, uint32_t* key) const {
        key[0] = Word(faces + f * faceStride + 4 * k);
        for (size_t c = 0; c + 1 < width; ++c) key[1 + c] = Word(corners[c] + 4 * (3 * f + k));
    }
    // The output vertex of a key in the run last found, or none. W is width when it is known
    // here, else 0.
    template <size_t W>
    uint32_t Find(const Run& run, const uint32_t* key) const {
        const size_t w = W ? W : width;
        uint32_t o = firstOut[key[0]];
        // The vertex is the same along the list: its map vertices tell the copies apart.
        while (o != kNone &&
               std::memcmp(run.keys.data() + size_t(o) * w + 1, key + 1, (w - 1) * 4) != 0)
            o = o < nextOut.size() ? nextOut[o] : kNone;
        return o;
    }
    // The faces from run.start on while their material is run.id.
    template <size_t W>
    void FindOutputs(Run& run, size_t faceCount);
    // The same for one map channel on threads, where every vertex has one map vertex: false,
    // with nothing found, where one has more (or the run is too small to share out).
    bool FindOutputsOnThreads(Run& run, size_t faceCount, unsigned threads);
    // The output vertices of the chunks from `from` to `to` of a run found on threads, made
    // here unless they are made or being made elsewhere, then waited for.
    void KeysOf(Run& run, size_t from, size_t to);
    // The same for the chunks that make output vertices [first, last), or corners [0, last).
    void KeysOfVertices(Run& run, size_t first, size_t last) {
        if (!run.late || first >= last) return;
        const std::vector<size_t>& made = run.late->made;
        auto chunkOf = [&made](size_t o) {
            return size_t(std::upper_bound(made.begin(), made.end(), o) - made.begin()) - 1;
        };
        KeysOf(run, chunkOf(first), chunkOf(last - 1));
    }
    void KeysOfCorners(Run& run, size_t last) {
        if (run.late && last) KeysOf(run, 0, (last - 1) / (3 * kChunkFaces));
    }
    // The output vertex of each of count corners of the run from corner `from` on, from the
    // table as the run left it.
    void Indices(const Run& run, size_t from, size_t count, uint32_t* to) const {
        uint32_t key[kGltfChannels + 1];
        size_t f = run.start + from / 3;
        int k = int(from % 3);
        for (size_t i = from; i < from + count; ++i) {
            if (run.first[i / 64] >> (i % 64) & 1) {
                to[i - from] = firstOut[Word(faces + f * faceStride + 4 * k)];
            } else {
                Key(f, k, key);
                to[i - from] = width == 2 ? Find<2>(run, key) : Find<0>(run, key);
            }
            if (++k == 3) k = 0, ++f;
        }
    }
    void Position(const Run& run, size_t i, float* out) const {
        const float* p = positions + 3 * size_t(run.keys[i * width]);
        // The host's +Z up is glTF's +Y up.
        out[0] = p[0];
        out[1] = p[2];
        out[2] = -p[1];
    }
};

template <size_t W>
void NewMesh::FindOutputs(Run& run, size_t faceCount) {
    const size_t w = W ? W : width;
    // Room for an output vertex per vertex, as most meshes need; more is made as it is used.
    auto& keys = run.keys;
    keys.resize(std::min(firstOut.size(), (faceCount - run.start) * 3) * w);
    uint32_t* kept = keys.data();
    size_t room = keys.size() / w;
    run.first.assign(((faceCount - run.start) * 3 + 63) / 64, 0);
    uint64_t* const bits = run.first.data();
    uint32_t* const first = firstOut.data();
    const unsigned char* const map = W == 2 ? this->corners[0] : nullptr;
    const float* const places = positions;
    const unsigned char* const faceData = faces;
    const size_t stride = faceStride;
    uint32_t key[kGltfChannels + 1];
    size_t count = 0, corner = 0;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    size_t f = run.start;
    for (; f < faceCount && MaterialOf(f) == run.id; ++f) {
        const unsigned char* const face = faceData + f * stride;
        for (int k = 0; k < 3; ++k, ++corner) {
            uint32_t o;
            if (W == 2) {
                key[0] = Word(face + 4 * k);
                key[1] = Word(map + 4 * (3 * f + k));
                o = first[key[0]];
                // The common case inline: the vertex's first output vertex is the one.
                if (o != kNone && kept[size_t(o) * 2 + 1] != key[1]) o = Find<W>(run, key);
            } else {
                Key(f, k, key);
                o = Find<W>(run, key);
            }
            if (o == kNone) {
                o = static_cast<uint32_t>(count);
                const uint32_t head = first[key[0]];
                if (head == kNone) {
                    first[key[0]] = o;
                } else {
                    // A copy goes after the first, which stays where the corners find it.
                    if (nextOut.size() <= o) nextOut.resize(size_t(o) + 1, kNone);
                    if (nextOut.size() <= head) nextOut.resize(size_t(head) + 1, kNone);
                    nextOut[o] = nextOut[head];
                    nextOut[head] = o;
                }
                if (count == room) {
                    keys.resize(std::max(keys.size() * 2, w * 64));
                    kept = keys.data();
                    room = keys.size() / w;
                }
                std::memcpy(kept + count * w, key, w * 4);
                ++count;
                const float* p = places + 3 * size_t(key[0]);
                // The host's +Z up is glTF's +Y up.
                const float at[3] = {p[0], p[2], -p[1]};
                if (o == 0) std::copy_n(at, 3, lo), std::copy_n(at, 3, hi);
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], at[c]);
                    hi[c] = std::max(hi[c], at[c]);
                }
            }
            bits[corner / 64] |= uint64_t(o == first[key[0]]) << (corner % 64);
        }
    }
    run.end = f;
    run.first.resize((corner + 63) / 64);
    keys.resize(count * w);
    std::copy_n(lo, 3, run.lo);
    std::copy_n(hi, 3, run.hi);
}

bool NewMesh::FindOutputsOnThreads(Run& run, size_t faceCount, unsigned threads) {
    if (threads <= 1 || width != 2 || faceCount - run.start < 4 * kChunkFaces ||
        (faceCount - run.start) * 3 >= kNone)
        return false;
    const size_t vertices = firstOut.size();
    const size_t start = run.start;
    // A short run goes on one thread.
    for (size_t f = start; f < start + 4 * kChunkFaces; ++f)
        if (MaterialOf(f) != run.id) return false;
    const unsigned char* const map = corners[0];
    auto vertexOf = [&](size_t i) {
        return Word(this->faces + (start + i / 3) * faceStride + 4 * (i % 3));
    };
    auto mapOf = [&](size_t i) { return Word(map + 4 * (3 * start + i)); };
    // Each vertex's first corner, where its output vertex is made, and the map vertex of
    // whichever of its corners reaches it first: a vertex has one map vertex where every corner
    // of it has that one.
    auto late = std::make_shared<LateKeys>();
    late->firstCorner.reset(new TableOfAtomics(vertices));
    std::atomic<uint32_t>* const firstCorner = late->firstCorner->get();
    const TableOfAtomics mapVertex(vertices);
    const size_t vertexChunks = (vertices + kChunkFaces - 1) / kChunkFaces;
    std::atomic<bool> split{false};
    // Takes in the corners of the faces from start to `last` in one pass, each chunk of faces up
    // to its first face of another material, and gives where the run ends.
    auto take = [&](size_t last) {
        OnThreads(threads, vertexChunks, [&](size_t c) {
            for (size_t v = c * kChunkFaces; v < std::min(vertices, (c + 1) * kChunkFaces); ++v) {
                firstCorner[v].store(kNone, std::memory_order_relaxed);
                mapVertex[v].store(kNone, std::memory_order_relaxed);
            }
        });
        split.store(false);
        const size_t chunks = (last - start + kChunkFaces - 1) / kChunkFaces;
        std::vector<size_t> ends(chunks);
        OnThreads(threads, chunks, [&](size_t c) {
            size_t f = start + c * kChunkFaces;
            const size_t stop = std::min(last, f + kChunkFaces);
            for (; f < stop && MaterialOf(f) == run.id; ++f)
                for (int k = 0; k < 3; ++k) {
                    const size_t i = 3 * (f - start) + size_t(k);
                    const uint32_t v = Word(this->faces + f * faceStride + 4 * k);
                    std::atomic<uint32_t>& at = firstCorner[v];
                    uint32_t was = at.load(std::memory_order_relaxed);
                    while (i < was &&
                           !at.compare_exchange_weak(was, uint32_t(i), std::memory_order_relaxed))
                        ;
                    // A locked exchange only where the vertex has none yet.
                    const uint32_t m = mapOf(i);
                    uint32_t had = mapVertex[v].load(std::memory_order_relaxed);
                    if (had == kNone &&
                        mapVertex[v].compare_exchange_strong(had, m, std::memory_order_relaxed))
                        continue;
                    if (had != m) split.store(true, std::memory_order_relaxed);
                }
            ends[c] = f;
        });
        for (size_t c = 0; c < chunks; ++c)
            if (ends[c] < std::min(last, start + (c + 1) * kChunkFaces)) return ends[c];
        return last;
    };
    // Where another material follows, the faces after the run were taken in too: the run's own
    // are taken in again alone.
    const size_t end = take(faceCount);
    if (end < faceCount) take(end);
    if (split.load()) return false;
    const size_t faces = end - start, chunks = (faces + kChunkFaces - 1) / kChunkFaces;
    // The output vertices of each chunk of corners: the first corners in it, counted over the
    // vertices, a row of counts for each range of them.
    const size_t rows = std::min<size_t>(vertexChunks, 64), perRow = (vertices + rows - 1) / rows;
    std::vector<uint32_t> counted(rows * chunks, 0);
    OnThreads(threads, rows, [&](size_t r) {
        uint32_t* const row = counted.data() + r * chunks;
        for (size_t v = r * perRow; v < std::min(vertices, (r + 1) * perRow); ++v) {
            const uint32_t first = firstCorner[v].load(std::memory_order_relaxed);
            if (first != kNone) ++row[first / (3 * kChunkFaces)];
        }
    });
    std::vector<size_t> made(chunks + 1, 0);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < chunks; ++c) made[c + 1] += counted[r * chunks + c];
    for (size_t c = 0; c < chunks; ++c) made[c + 1] += made[c];
    const size_t count = made[chunks];
    run.keys.resize(count * 2);
    // The bounds of the output positions as one pass over them in order finds them: it starts
    // from the first, which stays where it is not a number; a number that is not one is passed
    // over after it, and of equal ones (zeros of either sign) the first is kept. The output
    // vertices are in the order of their first corners.
    struct Bounds {
        float lo[3], hi[3];
        uint32_t loAt[3], hiAt[3];  // first corners of the vertices that gave them
        bool any[3] = {false, false, false};
        void Take(const float* at, uint32_t c) {
            for (int k = 0; k < 3; ++k) {
                const float x = at[k];
                if (x != x) continue;
                if (!any[k]) {
                    lo[k] = hi[k] = x;
                    loAt[k] = hiAt[k] = c;
                    any[k] = true;
                    continue;
                }
                if (x < lo[k] || (x == lo[k] && c < loAt[k])) lo[k] = x, loAt[k] = c;
                if (x > hi[k] || (x == hi[k] && c < hiAt[k])) hi[k] = x, hiAt[k] = c;
            }
        }
        void Take(const Bounds& b) {
            for (int k = 0; k < 3; ++k) {
                if (!b.any[k]) continue;
                if (!any[k]) {
                    lo[k] = b.lo[k], loAt[k] = b.loAt[k], hi[k] = b.hi[k], hiAt[k] = b.hiAt[k];
                    any[k] = true;
                    continue;
                }
                if (b.lo[k] < lo[k] || (b.lo[k] == lo[k] && b.loAt[k] < loAt[k]))
                    lo[k] = b.lo[k], loAt[k] = b.loAt[k];
                if (b.hi[k] > hi[k] || (b.hi[k] == hi[k] && b.hiAt[k] < hiAt[k]))
                    hi[k] = b.hi[k], hiAt[k] = b.hiAt[k];
            }
        }
    };
    std::vector<Bounds> bounds(rows);
    OnThreads(threads, rows, [&](size_t r) {
        Bounds b;
        for (size_t v = r * perRow; v < std::min(vertices, (r + 1) * perRow); ++v) {
            const uint32_t first = firstCorner[v].load(std::memory_order_relaxed);
            if (first == kNone) continue;
            const float* p = positions + 3 * v;
            // The host's +Z up is glTF's +Y up.
            const float at[3] = {p[0], p[2], -p[1]};
            b.Take(at, first);
        }
        bounds[r] = b;
    });
    run.end = end;
    run.first.assign((3 * faces + 63) / 64, ~uint64_t(0));
    if (count) {
        const float* p = positions + 3 * size_t(vertexOf(0));
        const float at[3] = {p[0], p[2], -p[1]};
        Bounds all;
        for (const Bounds& b : bounds) all.Take(b);
        for (int k = 0; k < 3; ++k) {
            const bool number = at[k] == at[k];
            run.lo[k] = number ? all.lo[k] : at[k];
            run.hi[k] = number ? all.hi[k] : at[k];
        }
    }
    late->start = start;
    late->faces = faces;
    late->chunks = chunks;
    late->map = map;
    late->made = std::move(made);
    late->state.reset(new std::atomic<int>[chunks]);
    for (size_t c = 0; c < chunks; ++c) late->state[c].store(kToDo, std::memory_order_relaxed);
    run.late = std::move(late);
    return true;
}

void NewMesh::KeysOf(Run& run, size_t from, size_t to) {
    LateKeys& late = *run.late;
    for (size_t c = from; c <= to && c < late.chunks; ++c) {
        std::atomic<int>& state = late.state[c];
        if (state.load(std::memory_order_acquire) == kDone) continue;
        int expected = kToDo;
        if (!state.compare_exchange_strong(expected, kDoing, std::memory_order_acq_rel)) {
            while (state.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
            continue;
        }
        const size_t last = 3 * std::min(late.faces, (c + 1) * kChunkFaces);
        size_t o = late.made[c];
        for (size_t i = 3 * c * kChunkFaces; i < last; ++i) {
            const uint32_t v = Word(faces + (late.start + i / 3) * faceStride + 4 * (i % 3));
            if ((*late.firstCorner)[v].load(std::memory_order_relaxed) != i) continue;
            run.keys[2 * o] = v;
            run.keys[2 * o + 1] = Word(late.map + 4 * (3 * late.start + i));
            firstOut[v] = uint32_t(o++);
        }
        state.store(kDone, std::memory_order_release);
    }
}

}  // namespace

bool WriteGltfMesh(const GltfMeshOut& mesh, bool binary, GltfBytes& out, std::string& why) {
    try {
        const size_t faces = mesh.faces;
        const size_t vertices = mesh.vertices;
        auto state = std::make_shared<NewMesh>();
        NewMesh& m = *state;
        m.faces = static_cast<const unsigned char*>(mesh.faceData);
        m.faceStride = mesh.faceStride;
        m.materialAt = mesh.materialAt;
        m.materialShift = mesh.materialShift;
        m.positions = static_cast<const float*>(mesh.positions);
        std::vector<int> present;
        std::vector<const float*> presentValues;
        int highest = 0;
        for (int ch = 0; ch < kGltfChannels; ++ch)
            if (mesh.channels[ch].corners && faces > 0) {
                present.push_back(ch);
                m.corners.push_back(static_cast<const unsigned char*>(mesh.channels[ch].corners));
                presentValues.push_back(static_cast<const float*>(mesh.channels[ch].values));
                highest = std::max(highest, ch);
            }
        const size_t width = m.width = 1 + present.size();
        // A primitive for each run of faces of one material, so that faces keep their order.
        // Filled on threads: a large table's first touches cost more than its filling.
        m.firstOut.resize(vertices);
        constexpr size_t kChunk = size_t(1) << 16;
        OnThreads(mesh.threads, (vertices + kChunk - 1) / kChunk, [&m, vertices](size_t c) {
            std::fill(m.firstOut.begin() + std::ptrdiff_t(c * kChunk),
                      m.firstOut.begin() + std::ptrdiff_t(std::min(vertices, (c + 1) * kChunk)),
                      NewMesh::kNone);
        });
        int most = -1;
        for (size_t start = 0; start < faces;) {
            m.runs.emplace_back();
            NewMesh::Run& run = m.runs.back();
            run.start = start;
            run.id = m.MaterialOf(start);
            switch (width) {
                case 1:
                    m.FindOutputs<1>(run, faces);
                    break;
                case 2:
                    if (!m.FindOutputsOnThreads(run, faces, mesh.threads))
                        m.FindOutputs<2>(run, faces);
                    break;
                default:
                    m.FindOutputs<0>(run, faces);
            }
            most = std::max(most, run.id);
            start = run.end;
            if (start == faces) break;
            // The table goes on to the next run: the corners of this one are kept as they are;
            // the last one's are found again as they are written.
            if (run.late)
                OnThreads(mesh.threads, run.late->chunks,
                          [&m, &run](size_t c) { m.KeysOf(run, c, c); });
            run.indices.resize((run.end - run.start) * 3);
            m.Indices(run, 0, run.indices.size(), run.indices.data());
            for (size_t i = 0; i < run.keys.size(); i += width)
                m.firstOut[run.keys[i]] = NewMesh::kNone;
            m.nextOut.clear();
        }
        // Text's base64 is made on this thread alone: the output vertices are all made first.
        if (!binary)
            for (NewMesh::Run& run : m.runs)
                if (run.late)
                    OnThreads(mesh.threads, run.late->chunks,
                              [&m, &run](size_t c) { m.KeysOf(run, c, c); });
        json doc = {{"asset", {{"version", "2.0"}, {"generator", "Tavrin host"}}},
                    {"scene", 0},
                    {"scenes", json::array({{{"nodes", {0}}}})},
                    {"nodes", json::array({{{"mesh", 0}, {"name", mesh.name}}})}};
        json materials = json::array();
        for (int id = 0; id <= most; ++id)
            materials.push_back({{"name", "material " + std::to_string(id)}});
        if (!materials.empty()) doc["materials"] = std::move(materials);
        GltfBytes bin;
        BinaryBuilder builder(doc, bin);
        json primitives = json::array();
        for (size_t r = 0; r < m.runs.size(); ++r) {
            NewMesh::Run* run = &m.runs[r];
            const size_t count = run->Count(width);
            auto position = [state, run](size_t first, size_t n, unsigned char* to) {
                state->KeysOfVertices(*run, first, first + n);
                float* at = reinterpret_cast<float*>(to);
                for (size_t i = first; i < first + n; ++i, at += 3) state->Position(*run, i, at);
            };
            json attributes = {
                {"POSITION",
                 builder.Floats(count, 3, position, std::vector<float>(run->lo, run->lo + 3),
                                std::vector<float>(run->hi, run->hi + 3))}};
            for (int ch = 0; ch <= highest; ++ch) {
                const auto it = std::find(present.begin(), present.end(), ch);
                if (it == present.end() && ch == 0) continue;
                const int components = ch == 0 ? 3 : 2;
                if (it == present.end()) {
                    attributes[AttributeOf(ch)] = builder.Floats(count, 2, ZeroPairs, {}, {});
                    continue;
                }
                const size_t c = size_t(it - present.begin());
                const float* const tv = presentValues[c];
                auto set = [state, run, ch, c, tv, components](size_t first, size_t n,
                                                               unsigned char* to) {
                    state->KeysOfVertices(*run, first, first + n);
                    float* at = reinterpret_cast<float*>(to);
                    const size_t w = state->width;
                    for (size_t i = first; i < first + n; ++i, at += components)
                        GltfValue(ch, tv + 3 * size_t(run->keys[i * w + 1 + c]), at);
                };
                attributes[AttributeOf(ch)] = builder.Floats(count, components, set, {}, {});
            }
            const size_t corners = (run->end - run->start) * 3;
            size_t indices;
            if (!run->indices.empty()) {
                auto kept = [state, run](size_t first, size_t n, unsigned char* to) {
                    std::memcpy(to, run->indices.data() + first, n * 4);
                };
                indices = builder.Indices(corners, kept);
            } else {
                auto found = [state, run](size_t first, size_t n, unsigned char* to) {
                    state->KeysOfCorners(*run, first + n);
                    state->Indices(*run, first, n, reinterpret_cast<uint32_t*>(to));
                };
                indices = builder.Indices(corners, found);
            }
            primitives.push_back({{"attributes", std::move(attributes)},
                                  {"indices", indices},
                                  {"material", run->id},
                                  {"mode", 4}});
        }
        doc["meshes"] = json::array({{{"name", mesh.name}, {"primitives", std::move(primitives)}}});
        Serialize(doc, std::move(bin), binary, out);
        return true;
    } catch (...) {
        WriteFailed(why);
    }
    return false;
}

void GltfSetTableMemory(const GltfTableMemory& memory) {
    TableMemory() = memory;
}
